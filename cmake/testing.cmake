# GoogleTest from Debian's source, built with the cross compiler; tests run
# under Wine from the program folder so they find our DLLs.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

# The helpers every test executable may use (winkit/tests/support): the modal
# driver, the pumps, temporary folders, screen pixels and pictures, the
# not-implemented repository base; the registry helpers are compiled by their
# two users, which name their own lock.
set(test_support_dir ${PROJECT_SOURCE_DIR}/winkit/tests/support)
add_library(test_support STATIC EXCLUDE_FROM_ALL
  ${test_support_dir}/bmp_files.cpp ${test_support_dir}/modal_driver.cpp ${test_support_dir}/pump.cpp
  ${test_support_dir}/screen.cpp ${test_support_dir}/temp_folder.cpp)
target_include_directories(test_support PUBLIC ${test_support_dir})
target_link_libraries(test_support PUBLIC GTest::gtest gdi32)
# The test programs' entry (gtest's run, its result kept for tools/wine_test.py).
add_library(test_main STATIC EXCLUDE_FROM_ALL ${test_support_dir}/test_main.cpp)
target_link_libraries(test_main PUBLIC GTest::gtest)

# tovemo_add_test(<name> SOURCES ... LIBS ...): one test executable of an area.
#
# ALONE <gtest filter>: those tests run with no other test beside them (ctest's
# RUN_SERIAL), for tests that drive the keyboard: a window of another test
# on the same display takes the foreground, and the keys' focus with it.
function(tovemo_add_test name)
  cmake_parse_arguments(T "" "ALONE" "SOURCES;LIBS;LOCKS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} test_support GTest::gtest test_main)
  # LOCKS: what the tests share with other executables' tests (a file, a
  # registry value), so ctest never runs two holders at once.
  set(properties TIMEOUT 120)
  if(T_LOCKS)
    # The properties reach set_tests_properties as a flat list: one lock only.
    list(LENGTH T_LOCKS lock_count)
    if(lock_count GREATER 1)
      message(FATAL_ERROR "${name}: one lock per test executable")
    endif()
    list(APPEND properties RESOURCE_LOCK "${T_LOCKS}")
  endif()
  set(filter)
  if(T_ALONE)
    set(filter TEST_FILTER "-${T_ALONE}")
    gtest_discover_tests(${name}
      TEST_PREFIX "${name}."
      WORKING_DIRECTORY ${TOVEMO_BIN}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${T_ALONE}"
      PROPERTIES ${properties} RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    WORKING_DIRECTORY ${TOVEMO_BIN}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    ${filter}
    PROPERTIES ${properties})
endfunction()

# A second run of a test executable's tests (those matching FILTER, a
# gtest filter, when given) under `environment` (one VAR=value), named
# "<name>.<suffix>.<suite>.<test>", with the lock given.
function(tovemo_add_test_run name suffix environment)
  cmake_parse_arguments(R "" "LOCK;FILTER" "" ${ARGN})
  set(filter)
  if(R_FILTER)
    set(filter TEST_FILTER "${R_FILTER}")
  endif()
  set(properties TIMEOUT 120 ENVIRONMENT "${environment}")
  if(R_LOCK)
    list(APPEND properties RESOURCE_LOCK "${R_LOCK}")
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}.${suffix}."
    WORKING_DIRECTORY ${TOVEMO_BIN}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    ${filter}
    PROPERTIES ${properties})
endfunction()

# A second run of a test executable's tests matching FILTER in the copy of
# the Wine prefix whose DPI is 144 (tools/setup.sh makes it), named
# "<name>.dpi144.<suite>.<test>". TOVEMO_TEST_DPI tells the tests the DPI
# they must find.
function(tovemo_add_dpi144_run name)
  cmake_parse_arguments(R "" "LOCK;FILTER" "" ${ARGN})
  set(properties TIMEOUT 120 ENVIRONMENT "TOVEMO_TEST_DPI=144"
      ENVIRONMENT_MODIFICATION "WINEPREFIX=string_append:-dpi144")
  if(R_LOCK)
    list(APPEND properties RESOURCE_LOCK "${R_LOCK}")
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}.dpi144."
    WORKING_DIRECTORY ${TOVEMO_BIN}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_FILTER "${R_FILTER}"
    PROPERTIES ${properties})
endfunction()
