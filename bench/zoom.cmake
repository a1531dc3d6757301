# A slide zooming into a 24-megapixel photo (scripts/bench-zoom).
add_executable(bench_zoom EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_zoom.cpp)
target_link_libraries(bench_zoom PRIVATE lumivox_show)
