velk_bench(velk_bench_maildir SOURCES ${CMAKE_CURRENT_LIST_DIR}/maildir.cpp LIBS velk_media)
