# Smooth playback in the player under a virtual screen (scripts/bench-smooth).
add_executable(bench_smooth EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_smooth.cpp)
target_link_libraries(bench_smooth PRIVATE lumivox_show Qt6::Widgets)
