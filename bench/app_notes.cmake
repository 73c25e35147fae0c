velk_bench(velk_bench_app_notes SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_notes.cpp LIBS velk_app_screens)
