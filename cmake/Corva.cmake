# Shared build helpers: every library of the tree is one static target built from
# the sources of its own folder; every test folder is one GoogleTest executable.

set(CORVA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Werror)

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

# corva_tests(NAME DEPS dep...) — one test program from the *.cpp of the calling folder.
function(corva_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  find_package(GTest REQUIRED)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} corva_testsupport GTest::gtest GTest::gtest_main GTest::gmock)
  corva_warnings(${name})
  include(GoogleTest)
  # No test asks the machine's own name servers: the resolver reads an empty file.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 ENVIRONMENT "CORVALINK_RESOLV_CONF=/dev/null")
endfunction()
