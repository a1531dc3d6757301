# From a click on "Show starten" in the editor to the show's first frame
# on the screen (scripts/bench-showstart).
add_executable(bench_showstart EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_showstart.cpp)
target_link_libraries(bench_showstart PRIVATE lumivox_editor)
