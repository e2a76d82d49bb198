# Fails when a file of a lower layer includes a header of a layer above it. The layers,
# bottom up: platform, base, gantrel, then every other folder of the tree (clientcommon,
# Sonvix, multiwhiteboard, media_processor, ui, tools, tests, ...). A lower layer may
# include its own headers and those of the layers below it; third-party code under
# third/ counts as below everything.
#   cmake -DROOT=<source tree> -P cmake/CheckLayering.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT ROOT)
  message(FATAL_ERROR "CheckLayering: ROOT is not set")
endif()

set(lower_layers platform base gantrel)
file(GLOB entries RELATIVE "${ROOT}" "${ROOT}/*")
set(tree_folders "")
foreach(entry ${entries})
  if(IS_DIRECTORY "${ROOT}/${entry}" AND NOT entry MATCHES "^\\." AND NOT entry STREQUAL "third")
    list(APPEND tree_folders "${entry}")
  endif()
endforeach()

set(violations "")
set(checked 0)
set(allowed "")
foreach(layer ${lower_layers})
  list(APPEND allowed ${layer})
  file(GLOB_RECURSE sources "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.hpp" "${ROOT}/${layer}/*.cpp"
       "${ROOT}/${layer}/*.cc" "${ROOT}/${layer}/*.inl" "${ROOT}/${layer}/*.mm")
  foreach(source ${sources})
    math(EXPR checked "${checked} + 1")
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](\\.\\./)*[^\">/]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<](\\.\\./)*([^\">/]+)/.*$" "\\2" folder "${line}")
      if(folder IN_LIST tree_folders AND NOT folder IN_LIST allowed)
        file(RELATIVE_PATH name "${ROOT}" "${source}")
        string(STRIP "${line}" line)
        list(APPEND violations "  ${name}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(LENGTH violations count)
  string(REPLACE ";" "\n" listing "${violations}")
  message(FATAL_ERROR "${count} include(s) of a higher layer below it (${lower_layers}, bottom up):\n${listing}")
endif()
message(STATUS "layering: ${checked} files of ${lower_layers} include nothing of a higher layer")
