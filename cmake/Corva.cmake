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
# named after TSAN carry "tsan" and run under ThreadSanitizer although their program
# does not.
function(corva_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS;TIMING;TSAN" ${ARGN})
  find_package(GTest REQUIRED)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} corva_testsupport GTest::gtest GTest::gtest_main GTest::gmock)
  corva_warnings(${name})
  include(GoogleTest)
  # No test asks the machine's own name servers: the resolver reads an empty file.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 LABELS ${name} ENVIRONMENT "CORVALINK_RESOLV_CONF=/dev/null")
  corva_test_labels(${name} TIMING ${ARG_TIMING} TSAN ${ARG_TSAN})
endfunction()

# Adds the label "timing" and the label "tsan" to the named tests of a test program.
# CTest reads the file after the program's discovered tests, so the names exist by then.
function(corva_test_labels name)
  cmake_parse_arguments(ARG "" "" "TIMING;TSAN" ${ARGN})
  set(tests ${ARG_TIMING} ${ARG_TSAN})
  if(NOT tests)
    return()
  endif()
  list(REMOVE_DUPLICATES tests)
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
  set(text "")
  foreach(test ${tests})
    set(labels "${name}")
    if(test IN_LIST ARG_TIMING)
      string(APPEND labels ";timing")
    endif()
    if(test IN_LIST ARG_TSAN)
      string(APPEND labels ";tsan")
    endif()
    string(APPEND text "set_tests_properties(\"${test}\" PROPERTIES LABELS \"${labels}\")\n")
  endforeach()
  file(WRITE "${file}" "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()
