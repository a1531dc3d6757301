# Pictorion's preview dialogs while a slider moves (scripts/bench-previewslider).
add_executable(bench_previewslider EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/bench_previewslider.cpp)
target_link_libraries(bench_previewslider PRIVATE lumivox_imageeditor)
