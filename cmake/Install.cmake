# What `cmake --install` puts on a machine. The rules name no component:
# whatever any folder installs (res/ installs the menu entry, the icons and
# the AppStream data) lands in the packages of cmake/Packaging.cmake too.

# The version of the packages (cmake/Version.cmake).
set(RAVIK_PACKAGE_VERSION ${RAVIK_VERSION})

install(TARGETS Ravik1 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(UNIX AND NOT APPLE)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/man/Ravik1.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # Who made the program and under which terms, and what changed; Debian
  # looks for both in the package's own documentation folder.
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright
                ${CMAKE_BINARY_DIR}/packaging/changelog
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/ravik1)
elseif(WIN32)
  # Two read-mes, each true for its case: the folder as it stands (the zip,
  # and what `cmake --install` gives) and the folder the installer made,
  # which cmake/WindowsSetupStaging.cmake swaps in. Windows line ends, so
  # that every editor shows their lines.
  # The changes come in as lines of their own, which the line-end style
  # below leaves as they are.
  string(REPLACE "\n" "\r\n" RAVIK_CHANGES "${RAVIK_CHANGES}")
  foreach(readme zip setup)
    configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/LIESMICH-${readme}.txt
                   ${CMAKE_BINARY_DIR}/packaging/LIESMICH-${readme}.txt @ONLY NEWLINE_STYLE CRLF)
  endforeach()
  install(FILES ${CMAKE_BINARY_DIR}/packaging/LIESMICH-zip.txt DESTINATION . RENAME LIESMICH.txt)
endif()
