# The reader's windows (reader_ui) and the program Tavorin; included by reader/CMakeLists.txt.
set(_d ${CMAKE_CURRENT_LIST_DIR})
target_sources(reader_ui PRIVATE
  ${_d}/app_window.cpp ${_d}/amadmain_window.cpp ${_d}/keymode.cpp
  ${_d}/main_window.cpp ${_d}/menu_openers.cpp ${_d}/menu_player.cpp ${_d}/msgbox.cpp ${_d}/sounds.cpp
  ${_d}/splash.cpp ${_d}/trap.cpp)
add_executable(Tavorin ${_d}/main.cpp)
target_link_libraries(Tavorin PRIVATE reader_ui)
tavorin_add_qttest(main_window_test SOURCES ${_d}/main_window_test.cpp LIBS reader_ui)
tavorin_add_qttest(msgbox_test SOURCES ${_d}/msgbox_test.cpp LIBS reader_ui)
tavorin_add_qttest(splash_test SOURCES ${_d}/splash_test.cpp LIBS reader_ui)
tavorin_add_qttest(keymode_test SOURCES ${_d}/keymode_test.cpp LIBS reader_ui)
tavorin_add_qttest(app_window_test SOURCES ${_d}/app_window_test.cpp LIBS reader_ui)
tavorin_add_qttest(amadmain_window_test SOURCES ${_d}/amadmain_window_test.cpp LIBS reader_ui)
tavorin_add_qttest(sounds_test SOURCES ${_d}/sounds_test.cpp LIBS reader_ui)
tavorin_add_qttest(shutdown_test SOURCES ${_d}/shutdown_test.cpp LIBS reader_ui)
