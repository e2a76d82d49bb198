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

# corva_web_module_beside(TARGET) — the web view's WebKitGTK module (platform/webkit),
# which a program opens from its own folder, linked beside the program in the build tree.
function(corva_web_module_beside target)
  add_dependencies(${target} corva_webkit)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/platform/webkit/ModuleSymbols.list)
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:corva_webkit>
                             $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_NAME:corva_webkit>)
endfunction()

# corva_tests(NAME DEPS dep... [ISOLATED suite...]) — one test program from the *.cpp of
# the calling folder. Which stage runs which of its tests (labels "tsan", "noasan",
# "noplain", "timing", "fullcount") is not said here but in tests/stages.cmake, under
# corva_stages(NAME ...), with the reason for each. Its tests carry its name as a label.
# The tests of a suite run in one process, but each test of a suite named after ISOLATED
# (Suite) runs in a process of its own: for code that reads its settings once per
# process.
function(corva_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS;TIMING;TSAN;NOASAN;NOPLAIN;FULLCOUNT;ISOLATED" ${ARGN})
  if(ARG_TIMING OR ARG_TSAN OR ARG_NOASAN OR ARG_NOPLAIN OR ARG_FULLCOUNT)
    message(FATAL_ERROR "corva_tests(${name}): TIMING, TSAN, NOASAN, NOPLAIN and FULLCOUNT entries belong in "
                        "tests/stages.cmake, under corva_stages(${name} ...), each with its reason")
  endif()
  cmake_parse_arguments(STAGE "" "" "TIMING;TSAN;NOASAN;NOPLAIN;FULLCOUNT" ${CORVA_STAGES_${name}})
  set_property(GLOBAL APPEND PROPERTY CORVA_STAGED_PROGRAMS ${name})
  find_package(GTest REQUIRED)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # A sanitizer build compiles only the sources that hold tests its stage runs, and
  # those that hold no test at all (the program's shared helpers); a program left with
  # no test there is not built for it (target corva_test_programs).
  set(in_stage TRUE)
  if(TSAN)
    corva_stage_sources(srcs in_stage ${name} "${srcs}" KEEP ${STAGE_TSAN})
  elseif(SANITIZE)
    corva_stage_sources(srcs in_stage ${name} "${srcs}" DROP ${STAGE_NOASAN})
  elseif(CORVA_PLAIN_STAGE)
    # CI's plain stage runs what the AddressSanitizer stage leaves out, the timing tests,
    # which it runs in both, and the full counts of the loops the sanitizers shorten.
    corva_stage_sources(srcs in_stage ${name} "${srcs}" KEEP ${STAGE_NOASAN} ${STAGE_TIMING} ${STAGE_FULLCOUNT})
  endif()
  add_executable(${name} ${srcs})
  if(NOT in_stage)
    # Built only on request (the stage's target corva_test_programs names the others).
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} corva_testsupport GTest::gtest GTest::gtest_main GTest::gmock)
  corva_warnings(${name})
  # The test programs' own code is compiled unoptimised in every build: it compiles in
  # less than half the time (the assertions' code is most of it) and, under the
  # sanitizers, every access in it is still instrumented; the libraries under test keep
  # their optimisation.
  target_compile_options(${name} PRIVATE -O0)
  # The AddressSanitizer build gives libFuzzer's coverage to all but these (CMakeLists.txt).
  set_target_properties(${name} PROPERTIES CORVA_TEST_PROGRAM ON CORVA_IN_STAGE ${in_stage})
  corva_test_suites(${name} TIMING ${STAGE_TIMING} TSAN ${STAGE_TSAN} NOASAN ${STAGE_NOASAN}
                    NOPLAIN ${STAGE_NOPLAIN} FULLCOUNT ${STAGE_FULLCOUNT} ISOLATED ${ARG_ISOLATED} IN_STAGE ${in_stage})
endfunction()

# The suites whose tests a source defines (TEST, TEST_F, TEST_P), in *out.
function(corva_source_suites out src)
  file(READ "${src}" text)
  string(REGEX MATCHALL "(^|[^A-Za-z0-9_])TEST(_F|_P)?\\([ \t\r\n]*[A-Za-z0-9_]+[ \t\r\n]*," hits "${text}")
  set(suites "")
  foreach(hit ${hits})
    string(REGEX REPLACE "^.*TEST(_F|_P)?\\([ \t\r\n]*([A-Za-z0-9_]+).*$" "\\2" suite "${hit}")
    list(APPEND suites "${suite}")
  endforeach()
  list(REMOVE_DUPLICATES suites)
  set(${out} "${suites}" PARENT_SCOPE)
endfunction()

# The sources a sanitizer build compiles. KEEP (ThreadSanitizer): those holding a suite
# of an entry (Suite.* or Suite.Test). DROP (AddressSanitizer): all but those whose
# every suite is left out whole (Suite.*). Sources without tests are always kept. An
# entry whose suite is in no source fails the configure step; *in_stage is FALSE when
# no source with tests is left, and then every source stays (the program is not built).
function(corva_stage_sources out in_stage name srcs mode)
  set(entries ${ARGN})
  set(whole "")
  set(named "")
  foreach(entry ${entries})
    string(REGEX REPLACE "\\..*$" "" suite "${entry}")
    list(APPEND named "${suite}")
    if(entry MATCHES "\\.\\*$")
      list(APPEND whole "${suite}")
    endif()
  endforeach()
  set(keep "")
  set(found "")
  set(tests_left FALSE)
  foreach(src ${srcs})
    corva_source_suites(suites "${src}")
    if(NOT suites)
      list(APPEND keep "${src}")
      continue()
    endif()
    set(take FALSE)
    foreach(suite ${suites})
      list(FIND named "${suite}" at)
      if(NOT at EQUAL -1)
        list(APPEND found "${suite}")
      endif()
      list(FIND whole "${suite}" at_whole)
      if((mode STREQUAL "KEEP" AND NOT at EQUAL -1) OR (mode STREQUAL "DROP" AND at_whole EQUAL -1))
        set(take TRUE)
      endif()
    endforeach()
    if(take)
      list(APPEND keep "${src}")
      set(tests_left TRUE)
    endif()
  endforeach()
  foreach(suite ${named})
    list(FIND found "${suite}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "tests/stages.cmake, corva_stages(${name}): no source of the program holds suite ${suite}")
    endif()
  endforeach()
  # A program the stage does not run keeps its sources: it is not built there.
  if(tests_left)
    set(${out} ${keep} PARENT_SCOPE)
  endif()
  set(${in_stage} ${tests_left} PARENT_SCOPE)
endfunction()

# corva_test_tool(NAME MACRO tool) — the test program runs the tool: MACRO names its
# path and the tool is built before the program. A sanitizer build, which compiles only
# some of a program's sources, builds only the tools those name.
function(corva_test_tool name macro tool)
  target_compile_definitions(${name} PRIVATE ${macro}="$<TARGET_FILE:${tool}>")
  if(TSAN OR SANITIZE OR CORVA_PLAIN_STAGE)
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

# The lines of a CTest include file that give its tests their homes (cmake/CorvaTestHome.cmake).
function(corva_test_home_preamble out)
  string(CONCAT text "set(corva_test_homes_base [==[${CMAKE_BINARY_DIR}/test-homes]==])\n"
                     "include([==[${CMAKE_SOURCE_DIR}/cmake/CorvaTestHome.cmake]==])")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The program's tests become CTest tests when CTest starts (cmake/CorvaSuites.cmake):
# one per suite, split by the labels "tsan", "noasan", "noplain" and "fullcount" named here, and one
# per test labelled "timing". Every test also carries the program's name as a label.
function(corva_test_suites name)
  cmake_parse_arguments(ARG "" "IN_STAGE" "TIMING;TSAN;NOASAN;NOPLAIN;FULLCOUNT;ISOLATED" ${ARGN})
  foreach(kind TIMING TSAN NOASAN NOPLAIN FULLCOUNT)
    foreach(entry ${ARG_${kind}})
      if(NOT entry MATCHES "^[A-Za-z0-9_]+\\.(\\*|[A-Za-z0-9_]+)$")
        message(FATAL_ERROR "tests/stages.cmake, corva_stages(${name}): ${kind} entry '${entry}' is neither "
                            "Suite.Test nor Suite.*")
      endif()
    endforeach()
  endforeach()
  set(tsan_skip "")
  if(TSAN)
    set(tsan_skip "${CORVA_TSAN_SKIP}")
  endif()
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
  set(dir "${CMAKE_CURRENT_BINARY_DIR}")
  set(suites_script "${CMAKE_SOURCE_DIR}/cmake/CorvaSuites.cmake")
  corva_test_home_preamble(preamble)
  string(CONFIGURE [=[
@preamble@
set(corva_exe [==[$<TARGET_FILE:@name@>]==])
set(corva_program [==[@name@]==])
set(corva_in_stage [==[@ARG_IN_STAGE@]==])
set(corva_dir [==[@dir@]==])
set(corva_list [==[@dir@/@name@_suites.cmake]==])
set(corva_include [==[@include@]==])
set(corva_timing [==[@ARG_TIMING@]==])
set(corva_tsan [==[@ARG_TSAN@]==])
set(corva_tsan_skip [==[@tsan_skip@]==])
set(corva_tsan_skip_always [==[@CORVA_TSAN_SKIP@]==])
set(corva_noasan [==[@ARG_NOASAN@]==])
set(corva_noplain [==[@ARG_NOPLAIN@]==])
set(corva_fullcount [==[@ARG_FULLCOUNT@]==])
set(corva_isolated [==[@ARG_ISOLATED@]==])
include([==[@suites_script@]==])
]=] text @ONLY)
  file(GENERATE OUTPUT "${include}" CONTENT "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
endfunction()

# A test outside the programs' suites (a script, a program run with other settings):
# added when CTest starts, with the home of its own every test gets
# (cmake/CorvaTestHome.cmake).
#   corva_add_test(NAME name COMMAND command... [LABELS label...] [ENVIRONMENT VAR=value...])
function(corva_add_test)
  cmake_parse_arguments(ARG "" "NAME" "COMMAND;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_NAME OR NOT ARG_COMMAND)
    message(FATAL_ERROR "corva_add_test: NAME and COMMAND are needed")
  endif()
  set(command "")
  foreach(part IN LISTS ARG_COMMAND)
    string(APPEND command " [==[${part}]==]")
  endforeach()
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_test_include.cmake")
  corva_test_home_preamble(preamble)
  string(CONFIGURE [=[
@preamble@
corva_test_home_environment(corva_home_environment [==[@ARG_NAME@]==])
add_test([==[@ARG_NAME@]==]@command@)
set_tests_properties([==[@ARG_NAME@]==] PROPERTIES LABELS [==[@ARG_LABELS@]==]
                     ENVIRONMENT "${corva_home_environment};@ARG_ENVIRONMENT@")
]=] text @ONLY)
  file(GENERATE OUTPUT "${include}" CONTENT "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
endfunction()
