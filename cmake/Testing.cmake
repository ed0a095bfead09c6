# Paths of the build machine as the tests see them: under Wine the Unix root is drive Z:.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(TAVORIN_TEST_ROOT "Z:")
else()
  set(TAVORIN_TEST_ROOT "")
endif()

# tavorin_add_gtest(NAME SOURCES... LIBS libs... [LABELS labels...] [LOCK resource] [DISPLAY])
# A GoogleTest binary; every test in it is registered with ctest, labelled "core" unless told otherwise.
# Tests that share a LOCK run one at a time; tests marked DISPLAY make windows and are labelled
# "display" instead (scripts/wine-test runs them on a display, the others without one). A cross build lists
# the tests when ctest runs (through the emulator, Wine), so that building needs no Wine prefix.
function(tavorin_add_gtest name)
  cmake_parse_arguments(T "DISPLAY" "LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(T_DISPLAY)
    set(T_LABELS display) # one label: the generated test files keep no lists
  elseif(NOT T_LABELS)
    set(T_LABELS core)
  endif()
  set(lock "")
  if(T_LOCK)
    set(lock RESOURCE_LOCK ${T_LOCK})
  endif()
  set(mode "")
  if(CMAKE_CROSSCOMPILING)
    set(mode DISCOVERY_MODE PRE_TEST)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES LABELS "${T_LABELS}" ${lock} ENVIRONMENT
      "TAVORIN_SOURCE_DIR=${TAVORIN_TEST_ROOT}${CMAKE_SOURCE_DIR};TAVORIN_BUILD_DIR=${TAVORIN_TEST_ROOT}${CMAKE_BINARY_DIR}"
    DISCOVERY_TIMEOUT 60 ${mode})
endfunction()

# tavorin_add_qttest(NAME SOURCES... LIBS libs... [CASES functions...])
# A QtTest binary run offscreen; one ctest entry per binary, labelled "window", or with CASES one entry
# per test function, each in a process of its own (NAME.function). Window tests run one at a time:
# several HTML engines starting at once on a loaded machine push their waits past their bounds.
function(tavorin_add_qttest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;CASES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(entries "")
  if(T_CASES)
    foreach(case IN LISTS T_CASES)
      add_test(NAME ${name}.${case} COMMAND ${name} ${case} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      list(APPEND entries ${name}.${case})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set(entries ${name})
  endif()
  set_tests_properties(${entries} PROPERTIES LABELS window TIMEOUT ${T_TIMEOUT} RUN_SERIAL TRUE
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TAVORIN_SOURCE_DIR=${CMAKE_SOURCE_DIR};TAVORIN_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# tavorin_add_reader_script_test(NAME SCRIPT)
# A shell script that drives the real reader under Xvfb and openbox: called with the reader, the sample
# disc's CAB folder and a scratch folder of its own in the build tree; exit 77 skips it.
function(tavorin_add_reader_script_test name script)
  add_test(NAME ${name} COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/${script} $<TARGET_FILE:Tavorin>
                                ${CMAKE_BINARY_DIR}/disc/CAB ${CMAKE_BINARY_DIR}/${name})
  # Given the offscreen platform, as a shell running the other window tests often exports it: the
  # script must set what its own display needs.
  set_tests_properties(${name} PROPERTIES LABELS window RUN_SERIAL TRUE TIMEOUT 300 SKIP_RETURN_CODE 77
                                          ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()
