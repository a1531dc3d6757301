# The web album benchmark (scripts/bench-album): a show of many
# 12-megapixel photos written as an album.
add_executable(bench_album EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_album.cpp)
target_link_libraries(bench_album PRIVATE lumivox_export)
