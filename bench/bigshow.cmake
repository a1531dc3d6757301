# Photo-like JPEGs for the big-show benchmark (scripts/bench-bigshow).
add_executable(bigshow_photos EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bigshow_photos.cpp)
target_link_libraries(bigshow_photos PRIVATE PkgConfig::TURBOJPEG Threads::Threads)
