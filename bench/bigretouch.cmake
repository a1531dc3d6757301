# The retouch view's effect and quarter turn on a 100-megapixel photo:
# time and peak memory, against ImageMagick. Run it with
# QT_QPA_PLATFORM=offscreen build/bench/bench_bigretouch.
add_executable(bench_bigretouch EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_bigretouch.cpp)
target_link_libraries(bench_bigretouch PRIVATE lumivox_editor lumivox_benchutil)
