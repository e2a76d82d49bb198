# Read by CTest before a test program's tests run (TEST_INCLUDE_FILES): the program's
# tests, as --gtest_list_tests prints them, become one CTest test per suite, so a suite
# starts its process once instead of once per test. Starting a program that links the
# media libraries costs a third of a second (a second under AddressSanitizer) in the
# dynamic loader alone, which was most of what the test stages cost.
#
# A suite is split where its tests differ in label: those labelled "tsan", "noasan",
# "noplain" or "fullcount" (tests/stages.cmake) run apart from the rest; every test labelled "timing"
# runs under its own name, as scripts/test.sh retries it, and each test of a suite named
# ISOLATED runs in a process of its own, also under its name.
#
# Timing tests run one at a time, each beside at most half the cores' worth of other
# tests (one at least): it takes all of CTest's slots but those ($CORVA_TEST_JOBS and
# $CORVA_TEST_CORES, which scripts/test.sh sets; alone when unset). On two cores a
# timing test shares the machine with one other test instead of leaving the second
# core idle while it runs; a failed one runs again alone.
#
# Set by the program's include file: corva_exe, corva_program, corva_in_stage,
# corva_dir, corva_list, corva_include, corva_timing, corva_tsan, corva_tsan_skip,
# corva_tsan_skip_always, corva_noasan, corva_noplain, corva_fullcount, corva_isolated.
# Each of corva_timing, corva_tsan, corva_noasan, corva_noplain and corva_fullcount holds Suite.Test and Suite.*
# entries; Suite.Test also covers the instances of a parameterized test.
if(NOT corva_in_stage)
  # A sanitizer build that runs none of the program's tests does not build it.
  return()
endif()
if(NOT EXISTS "${corva_exe}")
  add_test("${corva_program}_NOT_BUILT" "${corva_program}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${corva_list}" OR "${corva_exe}" IS_NEWER_THAN "${corva_list}"
   OR "${corva_include}" IS_NEWER_THAN "${corva_list}" OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${corva_list}")
  execute_process(COMMAND "${corva_exe}" --gtest_list_tests WORKING_DIRECTORY "${corva_dir}"
                  OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${corva_exe} --gtest_list_tests failed (${status}):\n${listing}")
  endif()
  # Parameter comments may hold anything; the names never hold ';'.
  string(REPLACE ";" "," listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(groups "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)\\.( |$)")
      set(suite "${CMAKE_MATCH_1}")
      continue()
    endif()
    if(NOT line MATCHES "^  ([^ ]+)" OR suite STREQUAL "")
      continue()
    endif()
    set(full "${suite}.${CMAKE_MATCH_1}")
    # "Prefix/Suite.Test/Param" of a parameterized test: Suite.Test and Suite.
    string(REGEX REPLACE "^[^./]*/" "" bare "${full}")
    string(REGEX REPLACE "/.*$" "" bare "${bare}")
    string(REGEX REPLACE "\\..*$" "" bare_suite "${bare}")
    set(labels "${corva_program}")
    set(kind "")
    foreach(list timing tsan noasan noplain fullcount)
      list(FIND corva_${list} "${bare}" at)
      list(FIND corva_${list} "${bare_suite}.*" at_suite)
      set(in_${list} FALSE)
      if(NOT at EQUAL -1 OR NOT at_suite EQUAL -1)
        set(in_${list} TRUE)
      endif()
    endforeach()
    if(in_timing)
      string(APPEND labels ";timing")
      set(kind "timing")
    endif()
    if(in_tsan AND (corva_tsan_skip STREQUAL "" OR NOT full MATCHES "${corva_tsan_skip}"))
      string(APPEND labels ";tsan")
      string(APPEND kind "tsan")
    endif()
    if(in_noasan)
      string(APPEND labels ";noasan")
      string(APPEND kind "noasan")
    endif()
    if(in_noplain)
      # Every test runs in some stage: one left out of the plain stage runs under a sanitizer.
      if(in_noasan AND NOT (in_tsan AND (corva_tsan_skip_always STREQUAL "" OR NOT full MATCHES "${corva_tsan_skip_always}")))
        message(FATAL_ERROR "tests/stages.cmake, corva_stages(${corva_program}): ${full} is NOPLAIN and NOASAN "
                            "and not run under ThreadSanitizer, so no stage runs it")
      endif()
      string(APPEND labels ";noplain")
      string(APPEND kind "noplain")
    endif()
    if(in_fullcount)
      # CI's plain stage runs it too, at the count the sanitizer builds shorten.
      string(APPEND labels ";fullcount")
      string(APPEND kind "fullcount")
    endif()
    list(FIND corva_isolated "${bare_suite}" isolated)
    if(kind MATCHES "^timing" OR NOT isolated EQUAL -1)
      set(key "${full}")
    else()
      set(key "${suite}:${kind}")
    endif()
    # CTest reads every program's include file in one scope: the program's name keeps
    # another program's suite of the same name (and its variables) apart from this one's.
    string(MD5 id "${corva_program}:${key}")
    if(NOT DEFINED members_${id})
      list(APPEND groups "${id}")
      set(key_${id} "${key}")
      set(suite_${id} "${suite}")
      set(labels_${id} "${labels}")
      set(timing_properties_${id} "")
      if(kind MATCHES "^timing")
        set(timing_properties_${id} "RESOURCE_LOCK corva_timing PROCESSORS \${corva_timing_slots}")
      endif()
      string(MD5 sid "${corva_program}:${suite}")
      if(NOT DEFINED parts_${sid})
        set(parts_${sid} 0)
      endif()
      math(EXPR parts_${sid} "${parts_${sid}} + 1")
    endif()
    list(APPEND members_${id} "${full}")
  endforeach()

  set(script "")
  foreach(id IN LISTS groups)
    string(MD5 sid "${corva_program}:${suite_${id}}")
    if(key_${id} MATCHES "^[^:]*:[a-z]*$" AND parts_${sid} EQUAL 1)
      set(name "${suite_${id}}")
      set(filter "${suite_${id}}.*")
    elseif(key_${id} MATCHES "^[^:]*:[a-z]*$")
      string(REGEX REPLACE "^.*:" "" kind "${key_${id}}")
      if(kind STREQUAL "")
        set(kind "rest")
      endif()
      set(name "${suite_${id}}[${kind}]")
      string(REPLACE ";" ":" filter "${members_${id}}")
    else()
      set(name "${key_${id}}")
      set(filter "${key_${id}}")
    endif()
    list(LENGTH members_${id} count)
    # A bound against hangs, wide enough for a sanitizer build on a loaded machine.
    math(EXPR timeout "600 + 120 * (${count} - 1)")
    if(timeout GREATER 3600)
      set(timeout 3600)
    endif()
    string(APPEND script
      "corva_test_home_environment(corva_home_environment [==[${name}]==])\n"
      "add_test([==[${name}]==] [==[${corva_exe}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${labels_${id}}]==] "
      "TIMEOUT ${timeout} ${timing_properties_${id}} WORKING_DIRECTORY [==[${corva_dir}]==] "
      "ENVIRONMENT \"\${corva_home_environment};CORVALINK_RESOLV_CONF=/dev/null\")\n")
  endforeach()
  file(WRITE "${corva_list}" "${script}")
endif()
set(corva_timing_slots 1)
if("$ENV{CORVA_TEST_JOBS}" MATCHES "^[1-9][0-9]*$" AND "$ENV{CORVA_TEST_CORES}" MATCHES "^[1-9][0-9]*$")
  math(EXPR corva_timing_beside "$ENV{CORVA_TEST_CORES} / 2")
  if(corva_timing_beside LESS 1)
    set(corva_timing_beside 1)
  endif()
  math(EXPR corva_timing_slots "$ENV{CORVA_TEST_JOBS} - ${corva_timing_beside}")
  if(corva_timing_slots LESS 1)
    set(corva_timing_slots 1)
  endif()
endif()
include("${corva_list}")
