# The library browser's windows (reader_ui) and their tests; included by reader/CMakeLists.txt.
set(_d ${CMAKE_CURRENT_LIST_DIR})
target_sources(reader_ui PRIVATE ${_d}/main_lib.cpp ${_d}/web_browser.cpp ${_d}/hot_spot.cpp ${_d}/tree_icons.cpp)
tavorin_add_qttest(main_lib_test SOURCES ${_d}/main_lib_test.cpp LIBS reader_ui)
