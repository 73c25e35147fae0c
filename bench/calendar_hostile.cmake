velk_bench(velk_bench_calendar_hostile SOURCES ${CMAKE_CURRENT_LIST_DIR}/calendar_hostile.cpp LIBS velk_calendar)
