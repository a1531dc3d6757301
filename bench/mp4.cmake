# The MP4 export against the show's length and against ffmpeg encoding the
# same frames (scripts/bench-mp4).
add_executable(bench_mp4 EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_mp4.cpp)
target_link_libraries(bench_mp4 PRIVATE lumivox_export)
