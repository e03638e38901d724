# The installed tree mirrors the build tree: libraries in lib/, the sample
# plugins in lib/tarvex/plugins (the default plugin folder), the inspector in
# bin/, headers in include/, the CMake package TarvexFilterFactory and the
# pkg-config files.
include(CMakePackageConfigHelpers)

set(TARVEX_SAMPLE_PLUGINS FiltersBase FiltersCodec FiltersGpu FiltersSpeech)
set(TARVEX_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/TarvexFilterFactory")

# Installed binaries find the libraries relative to their own location.
if(APPLE)
  set(_origin "@loader_path")
else()
  set(_origin "$ORIGIN")
endif()
file(RELATIVE_PATH _bin_to_lib "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_LIBDIR}")
file(RELATIVE_PATH _plugins_to_lib "/${TARVEX_PLUGIN_SUBDIR}" "/${CMAKE_INSTALL_LIBDIR}")
set_target_properties(TarvexPlatform TarvexFilterFactory PROPERTIES INSTALL_RPATH "${_origin}")
set_target_properties(tarvex-inspect PROPERTIES INSTALL_RPATH "${_origin}/${_bin_to_lib}")
set_target_properties(${TARVEX_SAMPLE_PLUGINS} PROPERTIES INSTALL_RPATH "${_origin}/${_plugins_to_lib}")

# The public headers need C++20, also in the projects that use the package.
target_compile_features(TarvexPlatform PUBLIC cxx_std_20)

install(TARGETS TarvexPlatform TarvexFilterFactory EXPORT TarvexFilterFactoryTargets
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(TARGETS ${TARVEX_SAMPLE_PLUGINS} LIBRARY DESTINATION "${TARVEX_PLUGIN_SUBDIR}")
install(TARGETS tarvex-inspect RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# Platform layer: <Tarvex/...>, its generated export headers beside it.
install(DIRECTORY platform/Tarvex DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" FILES_MATCHING PATTERN "*.h" PATTERN "*.def")
install(FILES "${CMAKE_BINARY_DIR}/include/Tarvex/PlatformExport.h" "${CMAKE_BINARY_DIR}/include/Tarvex/FilterFactoryExport.h"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/Tarvex")
# The module's headers that a host includes, under the same paths as in src/:
# "Proc/Filters/FilterFactory/FilterFactory.h" and what it includes.
set(_module_headers "${CMAKE_INSTALL_INCLUDEDIR}/Tarvex/FilterFactory/Proc/Filters")
install(FILES src/Proc/Filters/Exceptions/AttachCallStack.h src/Proc/Filters/Exceptions/Exceptions.h src/Proc/Filters/Exceptions/Raise.h
  DESTINATION "${_module_headers}/Exceptions")
install(FILES src/Proc/Filters/FilterFactory/AlgorithmFactory.h src/Proc/Filters/FilterFactory/ClassIdRegistry.h
  src/Proc/Filters/FilterFactory/CreatorList.h src/Proc/Filters/FilterFactory/FilterFactory.h src/Proc/Filters/FilterFactory/Lookup.h
  src/Proc/Filters/FilterFactory/OrderedList.h
  DESTINATION "${_module_headers}/FilterFactory")

install(EXPORT TarvexFilterFactoryTargets NAMESPACE Tarvex:: DESTINATION "${TARVEX_CMAKE_DIR}")
configure_package_config_file(cmake/TarvexFilterFactoryConfig.cmake.in "${CMAKE_BINARY_DIR}/TarvexFilterFactoryConfig.cmake"
  INSTALL_DESTINATION "${TARVEX_CMAKE_DIR}" PATH_VARS TARVEX_PLUGIN_SUBDIR)
# Before 1.0 every minor version may break the interfaces.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(_compatibility SameMinorVersion)
else()
  set(_compatibility SameMajorVersion)
endif()
write_basic_package_version_file("${CMAKE_BINARY_DIR}/TarvexFilterFactoryConfigVersion.cmake" COMPATIBILITY ${_compatibility})
install(FILES "${CMAKE_BINARY_DIR}/TarvexFilterFactoryConfig.cmake" "${CMAKE_BINARY_DIR}/TarvexFilterFactoryConfigVersion.cmake"
  DESTINATION "${TARVEX_CMAKE_DIR}")
install(FILES cmake/PluginModule.cmake DESTINATION "${TARVEX_CMAKE_DIR}" RENAME TarvexPluginModule.cmake)

# pkg-config: tarvex-platform for plugin modules, tarvex-filter-factory for hosts.
file(RELATIVE_PATH TARVEX_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
foreach(_pc tarvex-platform tarvex-filter-factory)
  configure_file("cmake/${_pc}.pc.in" "${CMAKE_BINARY_DIR}/${_pc}.pc" @ONLY)
  install(FILES "${CMAKE_BINARY_DIR}/${_pc}.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endforeach()
