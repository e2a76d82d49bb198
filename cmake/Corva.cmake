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

# corva_tests(NAME DEPS dep... [TIMING test...]) — one test program from the *.cpp of
# the calling folder. Its tests carry its name as a label; those named after TIMING
# (Suite.Test) also carry the label "timing", the only tests scripts/test.sh may retry
# (each is listed with its reason in README.md, "Tests").
function(corva_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS;TIMING" ${ARGN})
  find_package(GTest REQUIRED)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} corva_testsupport GTest::gtest GTest::gtest_main GTest::gmock)
  corva_warnings(${name})
  include(GoogleTest)
  # No test asks the machine's own name servers: the resolver reads an empty file.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 LABELS ${name} ENVIRONMENT "CORVALINK_RESOLV_CONF=/dev/null")
  corva_timing_labels(${name} ${ARG_TIMING})
endfunction()

# Adds the label "timing" to the named tests of a test program. CTest reads the file
# after the program's discovered tests, so the names exist by then.
function(corva_timing_labels name)
  if(NOT ARGN)
    return()
  endif()
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${name}_timing.cmake")
  set(text "")
  foreach(test ${ARGN})
    string(APPEND text "set_tests_properties(\"${test}\" PROPERTIES LABELS \"${name};timing\")\n")
  endforeach()
  file(WRITE "${file}" "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()
