# Saving a show whose pictures must all be encoded (scripts/bench-showsave).
add_executable(bench_showsave EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_showsave.cpp)
target_link_libraries(bench_showsave PRIVATE lumivox_show)
