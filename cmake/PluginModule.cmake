# A plugin module as the loader finds it: a MODULE library that links only the
# platform layer and is named as GetPlatformModuleName names it
# (lib<name>.so, <name>.dll, lib<name>.dylib). Used by this project and
# installed with its CMake package.
#
#   tarvex_add_plugin_module(TARGET [OUTPUT_DIR dir] [OUTPUT_NAME name] SOURCES source...)
#
# In a project that found the installed package, the module also installs into
# TarvexFilterFactory_PLUGIN_DIR, the folder the factory loads from by default,
# and the build type defaults to Release when none is given.
set(TARVEX_PLUGIN_MODULE_PREFIX "${CMAKE_SHARED_MODULE_PREFIX}")
set(TARVEX_PLUGIN_MODULE_SUFFIX "${CMAKE_SHARED_MODULE_SUFFIX}")
if(WIN32)
  # MinGW would name it libFiltersBase.dll.
  set(TARVEX_PLUGIN_MODULE_PREFIX "")
elseif(APPLE)
  # CMake names modules *.so there.
  set(TARVEX_PLUGIN_MODULE_SUFFIX ".dylib")
endif()

function(tarvex_add_plugin_module target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT_DIR;OUTPUT_NAME" "SOURCES")
  add_library(${target} MODULE ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE Tarvex::Platform)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    PREFIX "${TARVEX_PLUGIN_MODULE_PREFIX}"
    SUFFIX "${TARVEX_PLUGIN_MODULE_SUFFIX}")
  if(arg_OUTPUT_DIR)
    # $<1:...> keeps multi-config generators from adding a per-configuration folder.
    set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "$<1:${arg_OUTPUT_DIR}>")
  endif()
  if(arg_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${arg_OUTPUT_NAME})
  endif()

  if(DEFINED TarvexFilterFactory_PLUGIN_DIR)
    install(TARGETS ${target} LIBRARY DESTINATION "${TarvexFilterFactory_PLUGIN_DIR}")
    get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
    if(NOT multi_config AND NOT CMAKE_BUILD_TYPE)
      set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
    endif()
  endif()
endfunction()
