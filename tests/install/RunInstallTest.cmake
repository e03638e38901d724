# cmake -P script of the install test; see CMakeLists.txt beside it.
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
set(external "${WORK_DIR}/external")

# run(<output variable> <command>...): fails the test unless the command succeeds.
function(run output)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    string(JOIN " " command ${ARGN})
    message(FATAL_ERROR "${command}\nfailed (${result}):\n${out}\n${err}")
  endif()
  set(${output} "${out}" PARENT_SCOPE)
  set(${output}_ERR "${err}" PARENT_SCOPE)
endfunction()

function(expect text pattern)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "Expected to match '${pattern}':\n${text}")
  endif()
endfunction()

run(ignored "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

# A sanitized package needs sanitized users.
set(flags)
if(SANITIZE)
  foreach(variable CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS CMAKE_MODULE_LINKER_FLAGS)
    list(APPEND flags "-D${variable}=-fsanitize=${SANITIZE}")
  endforeach()
endif()
foreach(project host plugin)
  run(ignored "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/${project}" -B "${WORK_DIR}/${project}" -G "${GENERATOR}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_PREFIX_PATH=${prefix}" -DCMAKE_BUILD_TYPE=Release ${flags})
  run(ignored "${CMAKE_COMMAND}" --build "${WORK_DIR}/${project}")
endforeach()
run(ignored "${CMAKE_COMMAND}" --install "${WORK_DIR}/plugin" --prefix "${external}")

set(clean_env "${CMAKE_COMMAND}" -E env --unset=TARVEX_PLUGIN_DIR --unset=TARVEX_DISABLED_PLUGINS --unset=TARVEX_PLUGIN_LOAD_MODE)
set(host "${WORK_DIR}/host/example-host")

# The example plugin's folder: the host loads the plugin and creates its filter.
run(out ${clean_env} "TARVEX_PLUGIN_DIR=${external}/lib/tarvex/plugins" "${host}" upscale)
expect("${out}" "Resize upscale: 1280x720 -> 2560x1440\n")
expect("${out_ERR}" "FiltersGpu: resources registration done\\.")

# The installed default folder: the sample plugins, FiltersBase's Resize first.
run(out ${clean_env} "${host}")
expect("${out}" "Resize default: 1280x720 -> 1280x720\n")

# The installed inspector finds the libraries and the sample plugins on its own.
run(out ${clean_env} "${prefix}/bin/tarvex-inspect" --create)
expect("${out}" "5 entry points: 5 loaded, 0 disabled, 0 failed; [0-9]+ creations: [0-9]+ ok, 0 failed\\.")
