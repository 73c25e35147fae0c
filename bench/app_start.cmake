velk_bench(velk_bench_app_start SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_start.cpp LIBS velk_app_screens)
