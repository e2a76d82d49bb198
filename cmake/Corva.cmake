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
# after TIMING (Suite.Test or Suite.*) also carry the label "timing", the only tests
# scripts/test.sh may retry (each is listed with its reason in README.md, "Tests"), and
# run alone, as other tests running beside them are what holds their threads up; those
# named after TSAN carry "tsan", the tests ThreadSanitizer runs (README.md, "Tests").
# A TSAN entry is Suite.Test or Suite.* (every test of the suite); either also covers
# the instances of a parameterized test. Those named after NOASAN (Suite.Test) carry
# "noasan": the AddressSanitizer run leaves them out (each with its reason in README.md,
# "Tests"), as a faster test there covers the same code. The tests of a suite run in one
# process, but each test of a suite named after ISOLATED (Suite) runs in a process of its
# own: for code that reads its settings once per process.
function(corva_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS;TIMING;TSAN;NOASAN;ISOLATED" ${ARGN})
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
  # The AddressSanitizer build gives libFuzzer's coverage to all but these (CMakeLists.txt).
  set_target_properties(${name} PROPERTIES CORVA_TEST_PROGRAM ON)
  corva_test_suites(${name} TIMING ${ARG_TIMING} TSAN ${ARG_TSAN} NOASAN ${ARG_NOASAN} ISOLATED ${ARG_ISOLATED})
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

# Tests the ThreadSanitizer run leaves out although their suite is labelled "tsan",
# each for its reason:
# - WThread.DestroyingARunningThreadReportsItAndStopsIt destroys a running thread on
#   purpose, to check the base destructor's last resort: the thread may still read the
#   object's vtable while the subclass is torn down, which is the misuse it reports.
#   Every thread class of the tree stops its thread in its own destructor.
# - The relay cases without loss and with 20 % loss of
#   SessionRelayTest.NumberedMessagesArriveCompleteAndInOrder: the 5 % case of each
#   transport runs the same threads, with the resends, at the same volume, and each
#   case costs the sanitizer minutes.
# - StartupTest.StartsAndReleasesFiftyTimesWithoutATrace repeats one start and release
#   fifty times to show nothing is left behind (the plain and ASan runs check that);
#   the suite's other tests run the same start and release once.
set(CORVA_TSAN_SKIP [==[^(WThread\.DestroyingARunningThreadReportsItAndStopsIt|StartupTest\.StartsAndReleasesFiftyTimesWithoutATrace)$|^Relay/SessionRelayTest\.NumberedMessagesArriveCompleteAndInOrder/(Tcp|Udp|Kcp)(0|20)$]==])

# The program's tests become CTest tests when CTest starts (cmake/CorvaSuites.cmake):
# one per suite, split by the labels "tsan" and "noasan" named here, and one per test
# labelled "timing". Every test also carries the program's name as a label.
function(corva_test_suites name)
  cmake_parse_arguments(ARG "" "" "TIMING;TSAN;NOASAN;ISOLATED" ${ARGN})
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
  set(tsan_skip "")
  if(TSAN)
    set(tsan_skip "${CORVA_TSAN_SKIP}")
  endif()
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
  set(dir "${CMAKE_CURRENT_BINARY_DIR}")
  set(suites_script "${CMAKE_SOURCE_DIR}/cmake/CorvaSuites.cmake")
  string(CONFIGURE [=[
set(corva_exe [==[$<TARGET_FILE:@name@>]==])
set(corva_program [==[@name@]==])
set(corva_dir [==[@dir@]==])
set(corva_list [==[@dir@/@name@_suites.cmake]==])
set(corva_include [==[@include@]==])
set(corva_timing [==[@ARG_TIMING@]==])
set(corva_tsan_suites [==[@tsan_suites@]==])
set(corva_tsan_tests [==[@tsan_tests@]==])
set(corva_tsan_skip [==[@tsan_skip@]==])
set(corva_noasan [==[@ARG_NOASAN@]==])
set(corva_isolated [==[@ARG_ISOLATED@]==])
include([==[@suites_script@]==])
]=] text @ONLY)
  file(GENERATE OUTPUT "${include}" CONTENT "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
endfunction()
