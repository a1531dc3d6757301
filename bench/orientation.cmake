# Adding photos a phone took upright-held (EXIF orientation 6) to a show
# (scripts/bench-orientation).
add_executable(bench_orientation EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_orientation.cpp)
target_link_libraries(bench_orientation PRIVATE lumivox_show)
