# The search page and the page tools of the library browser (reader_ui); included by reader/CMakeLists.txt.
set(_s ${CMAKE_CURRENT_LIST_DIR})
target_sources(reader_ui PRIVATE ${_s}/search_page.cpp ${_s}/progress_window.cpp ${_s}/page_tools.cpp)
tavorin_add_qttest(search_page_test SOURCES ${_s}/search_page_test.cpp LIBS reader_ui)
