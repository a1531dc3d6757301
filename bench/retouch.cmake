# The retouch view's brightness and contrast preview (scripts/bench-retouch).
add_executable(bench_retouch EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_retouch.cpp)
target_link_libraries(bench_retouch PRIVATE lumivox_editor)
