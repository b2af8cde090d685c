# Installation. The programs go to <prefix>/bin and their data files to
# <prefix>/share/kaldo, where the installed programs look for them (beside ../share/kaldo
# of their own directory), so an installed tree works wherever the prefix lies.
# cmake --install writes the list of installed files to install_manifest.txt in the
# build directory; the uninstall target removes what that list names.

set(KALDO_INSTALL_DATADIR share/kaldo)

install(TARGETS kaldo kaldoscn kaldolist seedparm RUNTIME DESTINATION bin)

# The generated help file and the standard units' XREF files. Installing keeps each
# file's modification time, which a unit XREF file's users check against.
install(DIRECTORY ${KALDO_DATA_OUTPUT_DIR}/ DESTINATION ${KALDO_INSTALL_DATADIR}
        FILES_MATCHING PATTERN "KALDO.HLP" PATTERN "*.XRF")

install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${KALDO_INSTALL_DATADIR}/examples)

install(FILES
        ${PROJECT_SOURCE_DIR}/man/kaldo.1
        ${PROJECT_SOURCE_DIR}/man/kaldoscn.1
        ${PROJECT_SOURCE_DIR}/man/kaldolist.1
        ${PROJECT_SOURCE_DIR}/man/seedparm.1
        DESTINATION share/man/man1)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/kaldo)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION share/doc/kaldo FILES_MATCHING PATTERN "*.md")

if(NOT TARGET uninstall)
  add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DKALDO_MANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
            -P ${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake
    COMMENT "Removing the files listed in install_manifest.txt"
    VERBATIM)
endif()
