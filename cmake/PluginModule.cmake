# A plugin module as the loader finds it: a MODULE library that links only the
# platform layer and is named as GetPlatformModuleName names it
# (lib<name>.so, <name>.dll, lib<name>.dylib).
#
#   tarvex_add_plugin_module(TARGET OUTPUT_DIR dir [OUTPUT_NAME name] SOURCES source...)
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
  # $<1:...> keeps multi-config generators from adding a per-configuration folder.
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "$<1:${arg_OUTPUT_DIR}>"
    PREFIX "${TARVEX_PLUGIN_MODULE_PREFIX}"
    SUFFIX "${TARVEX_PLUGIN_MODULE_SUFFIX}")
  if(arg_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${arg_OUTPUT_NAME})
  endif()
endfunction()
