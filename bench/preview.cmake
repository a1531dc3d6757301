# One tick of the editor's slide preview (scripts/bench-preview).
add_executable(bench_preview EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_preview.cpp)
target_link_libraries(bench_preview PRIVATE lumivox_editor)
