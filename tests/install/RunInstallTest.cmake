# cmake -P script of the install test; see CMakeLists.txt beside it.
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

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
set(plugins "${prefix}/lib/tarvex/plugins")

# Before 1.0 a request for an older minor version finds nothing.
function(compatible requested output)
  string(REPLACE "." ";" parts "${requested}")
  list(GET parts 0 PACKAGE_FIND_VERSION_MAJOR)
  list(GET parts 1 PACKAGE_FIND_VERSION_MINOR)
  set(PACKAGE_FIND_VERSION "${requested}")
  include("${prefix}/lib/cmake/TarvexFilterFactory/TarvexFilterFactoryConfigVersion.cmake")
  set(${output} "${PACKAGE_VERSION_COMPATIBLE}" PARENT_SCOPE)
endfunction()
compatible("${VERSION_MAJOR}.${VERSION_MINOR}" same_minor)
if(NOT same_minor)
  message(FATAL_ERROR "version ${VERSION_MAJOR}.${VERSION_MINOR} does not find itself")
endif()
if(VERSION_MAJOR EQUAL 0 AND VERSION_MINOR GREATER 0)
  math(EXPR older_minor "${VERSION_MINOR} - 1")
  compatible("0.${older_minor}" older)
  if(older)
    message(FATAL_ERROR "a request for 0.${older_minor} finds version 0.${VERSION_MINOR}")
  endif()
endif()

# A sanitized package needs sanitized users.
set(flags)
set(sanitize)
if(SANITIZE)
  set(sanitize "-fsanitize=${SANITIZE}")
  foreach(variable CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS CMAKE_MODULE_LINKER_FLAGS)
    list(APPEND flags "-D${variable}=${sanitize}")
  endforeach()
endif()

# A cross toolchain finds packages only under its root paths.
if(CROSSCOMPILING)
  list(APPEND SUB_BUILD "-DCMAKE_FIND_ROOT_PATH=${prefix}")
endif()

# Through CMake. The plugin project gives no build type and installs without
# a prefix: into the package's plugin folder, built for Release.
run(ignored "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/host" -B "${WORK_DIR}/host" -G "${GENERATOR}"
  ${SUB_BUILD} "-DCMAKE_PREFIX_PATH=${prefix}" -DCMAKE_BUILD_TYPE=Release ${flags})
run(ignored "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/plugin" -B "${WORK_DIR}/plugin" -G "${GENERATOR}"
  ${SUB_BUILD} "-DCMAKE_PREFIX_PATH=${prefix}" ${flags})
run(ignored "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/registrator" -B "${WORK_DIR}/registrator" -G "${GENERATOR}"
  ${SUB_BUILD} "-DCMAKE_PREFIX_PATH=${prefix}" -DCMAKE_BUILD_TYPE=Release ${flags})
file(STRINGS "${WORK_DIR}/plugin/CMakeCache.txt" build_type REGEX "^CMAKE_BUILD_TYPE:")
expect("${build_type}" "=Release$")
foreach(project host plugin registrator)
  run(ignored "${CMAKE_COMMAND}" --build "${WORK_DIR}/${project}")
endforeach()

# An installed plugin finds the platform library through its own run path, as
# the system's loader and tools such as ldd see it.
function(expect_platform_found module)
  if(WINDOWS)
    return() # DLLs are found through the search path
  endif()
  run(dependencies ldd "${module}")
  expect("${dependencies}" "libTarvexPlatform[.a-z0-9]* => ${prefix}/lib/")
endfunction()
# TZ named: with TZ unset glibc re-reads the zone on every line that glog logs,
# which ThreadSanitizer reports as a race inside glibc when tasks log.
set(clean_env "${CMAKE_COMMAND}" -E env --unset=TARVEX_PLUGIN_DIR --unset=TARVEX_DISABLED_PLUGINS --unset=TARVEX_PLUGIN_LOAD_MODE
  --unset=TARVEX_EXTRA_PLUGINS --unset=TARVEX_PLUGIN_PATH TZ=:/etc/localtime)
if(WINDOWS)
  # The hosts find the package's DLLs in its bin/ folder.
  list(APPEND clean_env "WINEPATH=${prefix}/bin")
endif()
set(host ${EMULATOR} "${WORK_DIR}/host/example-host${EXE_SUFFIX}")

# The installed default folder: the sample plugins, FiltersBase's Resize
# first, FiltersSpeech's audio volume, which keeps the gain of its settings.
run(out ${clean_env} ${host})
expect("${out}" "Resize default: 1280x720 -> 1280x720\n")
expect("${out}" "AudioEx Tarvex.SettingsFilterAudioVolume default: gain 0.5, 48000 Hz\nAudioVolume default: gain 1\n")

# The plugin from its own build folder, not installed yet, through the
# plugin path.
set(own_folder "${WORK_DIR}/plugin")
if(WINDOWS)
  set(own_folder "Z:${own_folder}") # Wine's drive for the root
endif()
run(out ${clean_env} TARVEX_EXTRA_PLUGINS=MyUpscale "TARVEX_PLUGIN_PATH=${own_folder}" ${host} upscale)
expect("${out}" "Resize upscale: 1280x720 -> 2560x1440\n")
expect("${out_ERR}" "MyUpscale: resources registration done\\.")

# Installed into the plugin folder.
run(ignored "${CMAKE_COMMAND}" --install "${WORK_DIR}/plugin")
set(my_upscale "${plugins}/${MODULE_PREFIX}MyUpscale${MODULE_SUFFIX}")
if(NOT EXISTS "${my_upscale}")
  message(FATAL_ERROR "the plugin was not installed into ${plugins}")
endif()
expect_platform_found("${my_upscale}")

# The extra module, in both load modes: the filter factory loads it after its
# list, the algorithm factory skips it.
foreach(mode sync async)
  run(out ${clean_env} TARVEX_EXTRA_PLUGINS=MyUpscale TARVEX_PLUGIN_LOAD_MODE=${mode} ${host} upscale)
  expect("${out}" "Resize upscale: 1280x720 -> 2560x1440\n")
  expect("${out}" "AudioEx Tarvex.SettingsFilterAudioVolume upscale: gain 1, 48000 Hz\nAudioVolume upscale: gain 2\n")
  expect("${out_ERR}" "MyUpscale: resources registration done\\.")
  expect("${out_ERR}" "MyUpscale skipped: it exports no AlgorithmRegistrator")
endforeach()

# A name no module registered: the catch prints the description, the throw
# location and the call stack, and boost::diagnostic_information on request.
execute_process(COMMAND ${clean_env} EXAMPLE_HOST_DIAGNOSTICS=1 ${host} sharp RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
expect("${result}" "^1$")
expect("${err}" "error: sharp for Resize filter was not registered\nraised in Get at [^\n]*FilterFactory\\.h:[0-9]+\ncall stack:\n#0 ")
if(NOT EMULATOR)
  expect("${err}" "\n#[0-9]+ [^\n]*CreateFilterResize")
endif()
expect("${err}" "Dynamic exception type: [^\n]*AlgorithmException")
expect("${err}" "std::exception::what: std::exception\n")

# The loading templates, instantiated by a host for a registrator of its own:
# the sample module and the extra one, in both load modes.
foreach(mode sync async)
  run(out ${clean_env} TARVEX_PLUGIN_LOAD_MODE=${mode} ${EMULATOR} "${WORK_DIR}/registrator/own-registrator${EXE_SUFFIX}" FiltersBase MyUpscale)
  expect("${out}" "^FiltersBase: Loaded\nMyUpscale: Loaded\n")
  expect("${out}" "\nFilterResize base\n")
  expect("${out}" "\nFilterResize upscale\n")
  expect("${out}" "\nFilterAudioEx Tarvex.SettingsFilterAudioVolume/upscale\n")
  expect("${out_ERR}" "MyUpscale: resources registration done\\.")
endforeach()

# A bad setting is reported, not an abort.
execute_process(COMMAND ${clean_env} TARVEX_PLUGIN_LOAD_MODE=bogus ${host} RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
expect("${result}" "^1$")
expect("${err}" "TARVEX_PLUGIN_LOAD_MODE=\"bogus\" is not valid")

# Through pkg-config: the same host and plugin built by hand.
set(pkg_config "${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${prefix}/lib/pkgconfig")
if(PKG_CONFIG_LIBDIR)
  list(APPEND pkg_config "PKG_CONFIG_LIBDIR=${PKG_CONFIG_LIBDIR}")
endif()
list(APPEND pkg_config pkg-config)
run(host_flags ${pkg_config} --cflags --libs tarvex-filter-factory)
run(plugin_flags ${pkg_config} --cflags --libs tarvex-platform)
run(plugin_dir ${pkg_config} --variable=plugindir tarvex-platform)
string(STRIP "${plugin_dir}" plugin_dir)
if(plugin_dir MATCHES "//")
  message(FATAL_ERROR "pkg-config's plugindir is not a normal path: ${plugin_dir}")
endif()
file(REAL_PATH "${plugin_dir}" plugin_dir)
file(REAL_PATH "${plugins}" installed_plugins)
expect("${plugin_dir}" "^${installed_plugins}$")
foreach(variable host_flags plugin_flags)
  string(STRIP "${${variable}}" ${variable})
  separate_arguments(${variable} UNIX_COMMAND "${${variable}}")
endforeach()
set(run_path "-Wl,-rpath,${prefix}/lib")
# As the README builds it: into the plugin folder, with a run path relative to it.
set(plugin_run_path "-Wl,-rpath,$ORIGIN/../..")
if(WINDOWS)
  set(run_path) # DLLs are found through the search path
  set(plugin_run_path)
endif()
# Boost has no pkg-config file; a cross compiler does not see Linux's copy.
if(CROSSCOMPILING)
  list(PREPEND host_flags -isystem "${BOOST_INCLUDE}")
  list(PREPEND plugin_flags -isystem "${BOOST_INCLUDE}")
endif()
run(ignored "${CXX_COMPILER}" -std=c++20 ${sanitize} "${SOURCE_DIR}/host/host.cpp" ${host_flags} ${run_path} -o "${WORK_DIR}/pkg-host${EXE_SUFFIX}")
file(REMOVE "${my_upscale}")
run(ignored "${CXX_COMPILER}" -std=c++20 ${sanitize} -shared -fPIC -fvisibility=hidden "${SOURCE_DIR}/plugin/MyUpscale.cpp" ${plugin_flags}
  ${plugin_run_path} -o "${plugin_dir}/${MODULE_PREFIX}MyUpscale${MODULE_SUFFIX}")
expect_platform_found("${my_upscale}")
run(out ${clean_env} TARVEX_EXTRA_PLUGINS=MyUpscale ${EMULATOR} "${WORK_DIR}/pkg-host${EXE_SUFFIX}" upscale)
expect("${out}" "Resize upscale: 1280x720 -> 2560x1440\n")

# The installed inspector finds the libraries and the sample plugins on its own.
set(inspect ${clean_env} ${EMULATOR} "${prefix}/bin/tarvex-inspect${EXE_SUFFIX}")
run(out ${inspect} --create)
expect("${out}" "5 entry points: 5 loaded, 0 disabled, 0 failed; [0-9]+ creations: [0-9]+ ok, 0 failed\\.")

# Paths in its texts are normal: the default folder as the header names it
# (lib/, not bin/../lib), a folder given as "." without a trailing separator.
execute_process(COMMAND ${inspect} MyMissing RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect("${result}" "^1$")
set(separator "[/\\\\]")
expect("${out}" "the file \"[^\"]*lib${separator}tarvex${separator}plugins${separator}${MODULE_PREFIX}MyMissing${MODULE_SUFFIX}\" is missing")
if(out MATCHES "${separator}\\.\\.${separator}")
  message(FATAL_ERROR "the inspector's texts name a path with \"..\":\n${out}")
endif()
execute_process(COMMAND ${inspect} --plugin-dir . FiltersBase WORKING_DIRECTORY "${plugins}" RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect("${result}" "^0$")
expect("${out}" "Plugin folder: [^\n]*lib${separator}tarvex${separator}plugins\n")
