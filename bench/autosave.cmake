# An autosave of a big show beside a full save of it (scripts/bench-autosave).
add_executable(bench_autosave EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_autosave.cpp)
target_link_libraries(bench_autosave PRIVATE lumivox_editor)
