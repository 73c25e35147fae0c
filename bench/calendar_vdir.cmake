velk_bench(velk_bench_calendar_vdir SOURCES ${CMAKE_CURRENT_LIST_DIR}/calendar_vdir.cpp LIBS velk_widgets_time)
