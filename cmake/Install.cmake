# What `cmake --install` puts on a machine. The rules name no component:
# whatever any folder installs (res/ installs the menu entry, the icons and
# the AppStream data) lands in the packages of cmake/Packaging.cmake too.

# The version of the packages: the product's three numbers.
set(RAVIK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})

install(TARGETS Ravik1 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(UNIX AND NOT APPLE)
  install(FILES ${CMAKE_SOURCE_DIR}/res/Ravik1.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # Who made the program and under which terms, and what changed; Debian
  # looks for both in the package's own documentation folder.
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright
                ${CMAKE_SOURCE_DIR}/packaging/debian/changelog
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/ravik1)
elseif(WIN32)
  # Windows line ends, so that every editor shows the read-me's lines.
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/LIESMICH.txt
                 ${CMAKE_BINARY_DIR}/packaging/LIESMICH.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/LIESMICH.txt DESTINATION .)
endif()
