# One of the project's two shared libraries: the alias Tarvex::<EXPORT_NAME>,
# the project's version, and the export header Tarvex/<HEADER> in the build
# tree's include folder, with the TARVEX_<BASE_NAME>_EXPORT macro.
#
#   tarvex_add_shared_library(TARGET EXPORT_NAME name BASE_NAME base HEADER file SOURCES source...)
function(tarvex_add_shared_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "EXPORT_NAME;BASE_NAME;HEADER" "SOURCES")
  add_library(${target} SHARED ${arg_SOURCES})
  add_library(Tarvex::${arg_EXPORT_NAME} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${arg_EXPORT_NAME} VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  generate_export_header(${target} BASE_NAME ${arg_BASE_NAME} EXPORT_FILE_NAME "${CMAKE_BINARY_DIR}/include/Tarvex/${arg_HEADER}")
endfunction()
