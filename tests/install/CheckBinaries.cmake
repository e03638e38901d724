# cmake -P script: the shared libraries export only their own symbols, and no
# binary names a folder of the source tree it was built from.
#   -DNM=nm -DLIBRARIES=a;b -DBINARIES=a;b;c -DSOURCE_DIR=... -DBINARY_DIR=...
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

# The build tree's own run path may name the build folder; nothing may name a
# source file by its absolute path.
foreach(binary IN LISTS BINARIES)
  file(STRINGS "${binary}" paths REGEX "${SOURCE_DIR}/")
  foreach(path IN LISTS paths)
    if(NOT path MATCHES "^${BINARY_DIR}/")
      list(APPEND problems "${binary} contains \"${path}\"")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "${text}")
endif()
