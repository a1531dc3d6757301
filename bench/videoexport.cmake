# The video export recorded in real time through the show window
# (scripts/bench-videoexport).
add_executable(bench_videoexport EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_videoexport.cpp)
target_link_libraries(bench_videoexport PRIVATE lumivox_export)
