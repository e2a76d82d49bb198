# Shared build helpers: every library of the tree is one static target built from
# the sources of its own folder; every test folder is one GoogleTest executable.

set(CORVA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
# Warnings fail the build with the project's compiler; clang (the fuzz build) has other
# opinions, which are shown but do not stop it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND CORVA_WARNINGS -Werror)
endif()

function(corva_warnings target)
  target_compile_options(${target} PRIVATE ${CORVA_WARNINGS})
endfunction()

# corva_library(NAME DEPS dep...) — sources: *.cpp of the calling folder.
function(corva_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(srcs ${ARG_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  corva_warnings(${name})
endfunction()

# corva_tests(NAME DEPS dep... [TIMING test...] [TSAN test...]) — one test program from
# the *.cpp of the calling folder. Its tests carry its name as a label; those named
# after TIMING (Suite.Test) also carry the label "timing", the only tests
# scripts/test.sh may retry (each is listed with its reason in README.md, "Tests"); those
# named after TSAN carry "tsan", the tests ThreadSanitizer runs (README.md, "Tests").
# A TSAN entry is Suite.Test or Suite.* (every test of the suite); either also covers
# the instances of a parameterized test. Those named after NOASAN (Suite.Test) carry
# "noasan": the AddressSanitizer run leaves them out (each with its reason in README.md,
# "Tests"), as a faster test there covers the same code.
function(corva_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS;TIMING;TSAN;NOASAN" ${ARGN})
  find_package(GTest REQUIRED)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(TSAN AND ARG_TSAN)
    corva_tsan_sources(srcs ${name} "${srcs}" ${ARG_TSAN})
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} corva_testsupport GTest::gtest GTest::gtest_main GTest::gmock)
  corva_warnings(${name})
  # The test programs' own code is compiled unoptimised in every build: it compiles in
  # less than half the time (the assertions' code is most of it) and, under the
  # sanitizers, every access in it is still instrumented; the libraries under test keep
  # their optimisation.
  target_compile_options(${name} PRIVATE -O0)
  include(GoogleTest)
  # No test asks the machine's own name servers: the resolver reads an empty file.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 LABELS ${name} ENVIRONMENT "CORVALINK_RESOLV_CONF=/dev/null")
  corva_test_labels(${name} TIMING ${ARG_TIMING} TSAN ${ARG_TSAN} NOASAN ${ARG_NOASAN})
endfunction()

# The ThreadSanitizer build runs only the tests labelled "tsan", so it compiles only the
# sources that hold them, and those that hold no test at all (the program's shared
# helpers). An entry whose suite is in no source fails the configure step.
function(corva_tsan_sources out name srcs)
  set(keep "")
  set(helpers "")
  foreach(src ${srcs})
    file(READ "${src}" text)
    if(NOT text MATCHES "(^|[^A-Za-z0-9_])TEST(_F|_P)?\\(")
      list(APPEND helpers "${src}")
    endif()
  endforeach()
  foreach(entry ${ARGN})
    string(REGEX REPLACE "\\..*$" "" suite "${entry}")
    set(found FALSE)
    foreach(src ${srcs})
      file(READ "${src}" text)
      if(text MATCHES "TEST(_F|_P)?\\([ \t\r\n]*${suite}[ \t\r\n]*,")
        list(APPEND keep "${src}")
        set(found TRUE)
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "corva_tests(${name}): TSAN entry '${entry}': no source of the program holds suite ${suite}")
    endif()
  endforeach()
  list(APPEND keep ${helpers})
  list(REMOVE_DUPLICATES keep)
  set(${out} ${keep} PARENT_SCOPE)
endfunction()

# corva_test_tool(NAME MACRO tool) — the test program runs the tool: MACRO names its
# path and the tool is built before the program. The ThreadSanitizer build, which
# compiles only some of a program's sources, builds only the tools those name.
function(corva_test_tool name macro tool)
  target_compile_definitions(${name} PRIVATE ${macro}="$<TARGET_FILE:${tool}>")
  if(TSAN)
    get_target_property(srcs ${name} SOURCES)
    set(used FALSE)
    foreach(src ${srcs})
      file(READ "${src}" text)
      if(text MATCHES "${macro}")
        set(used TRUE)
      endif()
    endforeach()
    if(NOT used)
      return()
    endif()
  endif()
  add_dependencies(${name} ${tool})
endfunction()

# Adds the labels "timing", "tsan" and "noasan" to the named tests of a test program.
# CTest reads the file after the program's discovered tests, whose names are then in
# the list <program>_TESTS.
function(corva_test_labels name)
  cmake_parse_arguments(ARG "" "" "TIMING;TSAN;NOASAN" ${ARGN})
  if(NOT ARG_TIMING AND NOT ARG_TSAN AND NOT ARG_NOASAN)
    return()
  endif()
  set(tsan_suites "")
  set(tsan_tests "")
  foreach(entry ${ARG_TSAN})
    if(entry MATCHES "^([A-Za-z0-9_]+)\\.\\*$")
      list(APPEND tsan_suites "${CMAKE_MATCH_1}")
    elseif(entry MATCHES "^[A-Za-z0-9_]+\\.[A-Za-z0-9_]+$")
      list(APPEND tsan_tests "${entry}")
    else()
      message(FATAL_ERROR "corva_tests(${name}): TSAN entry '${entry}' is neither Suite.Test nor Suite.*")
    endif()
  endforeach()
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
  string(CONFIGURE [=[
set(timing_tests [==[@ARG_TIMING@]==])
set(tsan_suites [==[@tsan_suites@]==])
set(tsan_tests [==[@tsan_tests@]==])
set(noasan_tests [==[@ARG_NOASAN@]==])
foreach(test IN LISTS @name@_TESTS)
  set(labels "@name@")
  list(FIND timing_tests "${test}" at)
  if(NOT at EQUAL -1)
    string(APPEND labels ";timing")
  endif()
  # "Prefix/Suite.Test/Param  # GetParam() = ..." of a parameterized test: Suite and Suite.Test.
  string(REGEX REPLACE "^[^./]*/" "" bare "${test}")
  string(REGEX REPLACE "[/ ].*$" "" bare "${bare}")
  string(REGEX REPLACE "\\..*$" "" suite "${bare}")
  list(FIND tsan_suites "${suite}" in_suite)
  list(FIND tsan_tests "${bare}" in_tests)
  if(NOT in_suite EQUAL -1 OR NOT in_tests EQUAL -1)
    string(APPEND labels ";tsan")
  endif()
  list(FIND noasan_tests "${bare}" in_noasan)
  if(NOT in_noasan EQUAL -1)
    string(APPEND labels ";noasan")
  endif()
  if(NOT labels STREQUAL "@name@")
    set_tests_properties("${test}" PROPERTIES LABELS "${labels}")
  endif()
endforeach()
]=] text @ONLY)
  file(WRITE "${file}" "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()
