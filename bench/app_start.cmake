velk_bench(velk_bench_app_start SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_start.cpp LIBS velk_app_screens)
# Not a benchmark of ours: the plain Qt window the app's start is measured against.
add_executable(velk_peer_app_window ${CMAKE_CURRENT_LIST_DIR}/peer_app_window.cpp)
target_link_libraries(velk_peer_app_window PRIVATE Qt6::Widgets)
