# The setup windows (setup_ui) and the program setup; included by setup/CMakeLists.txt.
set(_d ${CMAKE_CURRENT_LIST_DIR})
add_library(setup_ui STATIC ${_d}/form1.cpp ${_d}/form3.cpp ${_d}/form4.cpp ${_d}/form5.cpp ${_d}/wizard.cpp)
target_link_libraries(setup_ui PUBLIC setup_core installkit_ui)
add_executable(setup ${_d}/main.cpp)
target_link_libraries(setup PRIVATE setup_ui)
tavorin_add_qttest(setup_window_test SOURCES ${_d}/wizard_test.cpp LIBS setup_ui)
add_dependencies(setup_window_test disc)
