# A 12-megapixel JPEG decoded whole, at 1/2, 1/4 and 1/8, and its header
# read, beside djpeg -scale (scripts/bench-reduced).
add_executable(bench_reduced EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_reduced.cpp)
target_link_libraries(bench_reduced PRIVATE lumivox_raster)
