# One segment of a pen stroke on a 12-megapixel picture, with the repaint
# of what it changed (scripts/bench-strokes).
add_executable(bench_strokes EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_strokes.cpp)
target_link_libraries(bench_strokes PRIVATE lumivox_imageeditor)
