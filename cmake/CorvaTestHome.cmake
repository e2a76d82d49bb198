# Read by CTest as it starts (from the include files of cmake/Corva.cmake): every CTest
# test runs with HOME and the XDG folders pointed at an empty folder of its own, so that
# nothing a test runs (the libraries' default paths, a tool, a child it starts) can read
# or write the home of whoever runs the tests. Each run of CTest takes a fresh set under
# corva_test_homes_base (the build folder's "test-homes"), or under $CORVA_TEST_HOMES
# when set; runs older than a day are removed when a new one starts (only the folders
# of runs: anything else there is left alone).

if(NOT DEFINED corva_test_homes_root)
  if(DEFINED ENV{CORVA_TEST_HOMES} AND NOT "$ENV{CORVA_TEST_HOMES}" STREQUAL "")
    set(corva_test_homes_base "$ENV{CORVA_TEST_HOMES}")
  endif()
  if("${corva_test_homes_base}" STREQUAL "")
    message(FATAL_ERROR "CorvaTestHome.cmake: no folder for the test homes (corva_test_homes_base)")
  endif()
  # A run's folder: its start, then 6 random letters or digits.
  set(corva_test_homes_run_name "^[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]-[0-9][0-9][0-9][0-9][0-9][0-9]-")
  string(APPEND corva_test_homes_run_name "[A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9]$")
  string(TIMESTAMP corva_test_homes_now "%s")
  file(GLOB corva_test_homes_old LIST_DIRECTORIES true "${corva_test_homes_base}/*")
  foreach(old IN LISTS corva_test_homes_old)
    # Only a run's folder, named as below: the folder may hold what is not ours.
    get_filename_component(corva_test_homes_name "${old}" NAME)
    if(NOT corva_test_homes_name MATCHES "${corva_test_homes_run_name}" OR IS_SYMLINK "${old}" OR NOT IS_DIRECTORY "${old}")
      continue()
    endif()
    file(TIMESTAMP "${old}" made "%s")
    if(made AND corva_test_homes_now GREATER made)
      math(EXPR age "${corva_test_homes_now} - ${made}")
      if(age GREATER 86400)
        file(REMOVE_RECURSE "${old}")
      endif()
    endif()
  endforeach()
  string(TIMESTAMP corva_test_homes_stamp "%Y%m%d-%H%M%S")
  string(RANDOM LENGTH 6 corva_test_homes_tag)
  set(corva_test_homes_root "${corva_test_homes_base}/${corva_test_homes_stamp}-${corva_test_homes_tag}")
endif()

# Sets `out` to the ENVIRONMENT entries of a test named `name`, whose home it makes.
function(corva_test_home_environment out name)
  string(REGEX REPLACE "[^A-Za-z0-9_.-]" "_" folder "${name}")
  set(home "${corva_test_homes_root}/${folder}")
  file(MAKE_DIRECTORY "${home}")
  set(${out} "HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_DATA_HOME=${home}/.local/share;XDG_CACHE_HOME=${home}/.cache" PARENT_SCOPE)
endfunction()
