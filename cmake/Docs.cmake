# The API reference: Doxygen over the installed public headers (the lists of
# Install.cmake), with README.md as the main page and docs/design.md as a page.
# "cmake --build BUILD --target docs" writes BUILD/docs/html; any Doxygen
# warning fails it. The install component "doc" installs that HTML when it
# has been built.
find_package(Doxygen QUIET)
if(DOXYGEN_FOUND)
  set(TARVEX_DOCS_OUTPUT "${CMAKE_BINARY_DIR}/docs")
  set(TARVEX_DOCS_INPUT "${CMAKE_SOURCE_DIR}/README.md" "${CMAKE_SOURCE_DIR}/docs/design.md"
    ${TARVEX_PUBLIC_PLATFORM_HEADERS} ${TARVEX_PUBLIC_EXPORT_HEADERS} ${TARVEX_PUBLIC_MODULE_HEADERS})
  list(JOIN TARVEX_DOCS_INPUT " " TARVEX_DOCS_INPUT)
  configure_file(docs/Doxyfile.in "${CMAKE_BINARY_DIR}/Doxyfile" @ONLY)
  add_custom_target(docs
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${TARVEX_DOCS_OUTPUT}/html"
    COMMAND Doxygen::doxygen "${CMAKE_BINARY_DIR}/Doxyfile"
    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
    COMMENT "API reference in ${TARVEX_DOCS_OUTPUT}/html"
    VERBATIM)
endif()
install(DIRECTORY "${CMAKE_BINARY_DIR}/docs/html/" DESTINATION "${CMAKE_INSTALL_DOCDIR}/html" COMPONENT doc OPTIONAL)
