# The editor with a big show: opening, scrolling "Sichten", selecting every
# slide and playing the show, with the longest freeze of the event loop
# and the memory (scripts/bench-editorshow).
add_executable(bench_editorshow EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_editorshow.cpp)
target_link_libraries(bench_editorshow PRIVATE lumivox_editor)
