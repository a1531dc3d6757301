# The flood fill benchmark (scripts/bench-filldib): filldib in each fill
# style on a 12-megapixel picture.
add_executable(bench_filldib EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_filldib.cpp)
target_link_libraries(bench_filldib PRIVATE lumivox_benchutil)
