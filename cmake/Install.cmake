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
string(REGEX REPLACE "/$" "" _plugins_to_lib "${_plugins_to_lib}") # "../../" -> "../.."
set_target_properties(TarvexPlatform TarvexFilterFactory PROPERTIES INSTALL_RPATH "${_origin}")
set_target_properties(tarvex-inspect PROPERTIES INSTALL_RPATH "${_origin}/${_bin_to_lib}")
set(TARVEX_PLUGIN_INSTALL_RPATH "${_origin}/${_plugins_to_lib}")
set_target_properties(${TARVEX_SAMPLE_PLUGINS} PROPERTIES INSTALL_RPATH "${TARVEX_PLUGIN_INSTALL_RPATH}")

# The public headers need C++20, also in the projects that use the package.
target_compile_features(TarvexPlatform PUBLIC cxx_std_20)

install(TARGETS TarvexPlatform TarvexFilterFactory EXPORT TarvexFilterFactoryTargets
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(TARGETS ${TARVEX_SAMPLE_PLUGINS} LIBRARY DESTINATION "${TARVEX_PLUGIN_SUBDIR}")
install(TARGETS tarvex-inspect RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# The headers that hosts and plugin modules include, and only those: the
# platform layer as <Tarvex/...> with its generated export headers, and the
# module's headers under the same paths as in src/,
# "Proc/Filters/FilterFactory/FilterFactory.h" and what it includes, and
# "Core/PluginLoader/PluginLoaderImpl.h" with what it includes: the loading
# templates, for a host that loads lists of its own into registrators of its
# own. The API reference (cmake/Docs.cmake) is made from the lists but the
# last: the templates' contract is PluginLoader.h's.
set(TARVEX_PUBLIC_PLATFORM_HEADERS Exception.h InterfaceVersion.h IoPath.h Plugin.h RefCount.h Visibility.h
  Core/DyLib.h Core/LoadThreads.h Core/PluginInfo.h Core/PluginLoader.h
  Proc/Config.h Proc/FilterKinds.def Proc/Filters.h Proc/IAlgorithmFactory.h Proc/IFilterFactory.h Proc/Media.h Proc/Settings.h)
set(TARVEX_PUBLIC_EXPORT_HEADERS PlatformExport.h FilterFactoryExport.h)
set(TARVEX_PUBLIC_MODULE_HEADERS Exceptions/AttachCallStack.h Exceptions/Exceptions.h Exceptions/Raise.h
  FilterFactory/AlgorithmFactory.h FilterFactory/ClassIdRegistry.h FilterFactory/CreatorList.h
  FilterFactory/FilterFactory.h FilterFactory/LoadOrder.h FilterFactory/Lookup.h FilterFactory/OrderedList.h FilterFactory/Registration.h)
set(TARVEX_LOADING_TEMPLATE_HEADERS InfoLogged.h LoadPosition.h LoadTask.h ModuleFolders.h OtherFactorysModule.h
  PluginLoaderImpl.h ScopedLogLine.h ScopedTimer.h)
list(TRANSFORM TARVEX_LOADING_TEMPLATE_HEADERS PREPEND "${CMAKE_SOURCE_DIR}/src/Core/PluginLoader/")
# The templates escape their log lines with the platform's text escaper.
list(APPEND TARVEX_LOADING_TEMPLATE_HEADERS "${CMAKE_SOURCE_DIR}/platform/Tarvex/Text/Escaped.h" "${CMAKE_SOURCE_DIR}/platform/Tarvex/Text/HexEscape.h")
list(TRANSFORM TARVEX_PUBLIC_PLATFORM_HEADERS PREPEND "${CMAKE_SOURCE_DIR}/platform/Tarvex/")
list(TRANSFORM TARVEX_PUBLIC_EXPORT_HEADERS PREPEND "${CMAKE_BINARY_DIR}/include/Tarvex/")
list(TRANSFORM TARVEX_PUBLIC_MODULE_HEADERS PREPEND "${CMAKE_SOURCE_DIR}/src/Proc/Filters/")
foreach(_header IN LISTS TARVEX_PUBLIC_PLATFORM_HEADERS TARVEX_PUBLIC_EXPORT_HEADERS TARVEX_PUBLIC_MODULE_HEADERS TARVEX_LOADING_TEMPLATE_HEADERS)
  if(_header MATCHES "^${CMAKE_SOURCE_DIR}/platform/(.*)/[^/]+$")
    set(_destination "${CMAKE_INSTALL_INCLUDEDIR}/${CMAKE_MATCH_1}")
  elseif(_header MATCHES "^${CMAKE_SOURCE_DIR}/src/(.*)/[^/]+$")
    set(_destination "${CMAKE_INSTALL_INCLUDEDIR}/Tarvex/FilterFactory/${CMAKE_MATCH_1}")
  else()
    set(_destination "${CMAKE_INSTALL_INCLUDEDIR}/Tarvex")
  endif()
  install(FILES "${_header}" DESTINATION "${_destination}")
endforeach()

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
string(REGEX REPLACE "/$" "" TARVEX_PC_TO_PREFIX "${TARVEX_PC_TO_PREFIX}")
foreach(_pc tarvex-platform tarvex-filter-factory)
  configure_file("cmake/${_pc}.pc.in" "${CMAKE_BINARY_DIR}/${_pc}.pc" @ONLY)
  install(FILES "${CMAKE_BINARY_DIR}/${_pc}.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endforeach()
