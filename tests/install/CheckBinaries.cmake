# cmake -P script: the shared libraries export only their own symbols, and no
# binary names the source or the build folder it was built from, in its code,
# data or debug information.
#   -DNM=nm -DREADELF=readelf -DLIBRARIES=a;b -DBINARIES=a;b;c -DSOURCE_DIR=... -DBINARY_DIR=...
#   -DDEBUG_INFO=ON when the build type has debug information
cmake_minimum_required(VERSION 3.25)
set(problems)

# Symbols with C names (a static library's, say) must not leak out; strong C++
# symbols belong to the Tarvex namespace. Weak ones are the template and inline
# instantiations every C++ library exports.
foreach(library IN LISTS LIBRARIES)
  execute_process(COMMAND "${NM}" -D --defined-only -P "${library}" RESULT_VARIABLE result OUTPUT_VARIABLE symbols ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} ${library} failed: ${error}")
  endif()
  string(REPLACE "\n" ";" symbols "${symbols}")
  foreach(line IN LISTS symbols)
    if(line MATCHES "^([^ ]+) ([A-Za-z])")
      set(name "${CMAKE_MATCH_1}")
      set(type "${CMAKE_MATCH_2}")
      if(NOT name MATCHES "^_Z" OR (type MATCHES "[TDBRGS]" AND NOT name MATCHES "6Tarvex"))
        list(APPEND problems "${library} exports ${name} (${type})")
      endif()
    endif()
  endforeach()
endforeach()

# readelf(<output variable> <arguments>...)
function(readelf output)
  execute_process(COMMAND "${READELF}" ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${READELF} ${ARGN} failed: ${error}")
  endif()
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

# Only the build tree's own run path may name the build folder. The strings of
# the debug sections are read through readelf as well, which also opens
# compressed ones; there a build folder inside the source tree must not show
# up by its relative name either (as the compiler's working folder, say).
set(build_folder "${BINARY_DIR}")
string(FIND "${BINARY_DIR}/" "${SOURCE_DIR}/" at)
if(at EQUAL 0)
  file(RELATIVE_PATH build_folder "${SOURCE_DIR}" "${BINARY_DIR}")
endif()
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" build_folder "${build_folder}")
foreach(binary IN LISTS BINARIES)
  readelf(dynamic -d "${binary}")
  set(run_path "")
  if(dynamic MATCHES "Library (runpath|rpath): \\[([^]\n]*)\\]")
    set(run_path "${CMAKE_MATCH_2}")
  endif()
  file(STRINGS "${binary}" texts REGEX "(${SOURCE_DIR}|${BINARY_DIR})")
  if(DEBUG_INFO)
    readelf(debug_strings -z -p .debug_str -p .debug_line_str "${binary}")
    if(NOT debug_strings MATCHES "\\.cpp")
      list(APPEND problems "${binary} has no debug strings to check")
    endif()
    string(REPLACE "\n" ";" debug_strings "${debug_strings}")
    list(TRANSFORM debug_strings REPLACE "^ *\\[ *[0-9a-f]+\\]  " "")
    list(FILTER debug_strings INCLUDE REGEX "(${SOURCE_DIR}|${BINARY_DIR}|^${build_folder}(/|$))")
    list(APPEND texts ${debug_strings})
  endif()
  foreach(text IN LISTS texts)
    if(NOT text STREQUAL run_path)
      list(APPEND problems "${binary} contains \"${text}\"")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "${text}")
endif()
