# The packages `cpack` makes from what cmake/Install.cmake installs (all of
# it, no components): on Linux a Debian package, on Windows an installer
# for the current user and a portable zip. scripts/package runs both.
set(CPACK_PACKAGE_NAME ravik1)
set(CPACK_PACKAGE_VENDOR Vendra)
set(CPACK_PACKAGE_VERSION ${RAVIK_PACKAGE_VERSION})
set(CPACK_PACKAGE_CONTACT "Vendra <info@vendra.de>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://www.vendra.de/)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Einstellungen für den Datenlogger Ravik 1 auf dem USB-Stick")
# The product binaries carry no debug information into a package.
set(CPACK_STRIP_FILES ON)
# Per-generator names and the Debian staging step.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackOptions.cmake)

if(WIN32)
  set(CPACK_GENERATOR NSIS ZIP)
  # Our own installer script: per user, German, HKCU only.
  set(CPACK_MODULE_PATH ${CMAKE_SOURCE_DIR}/packaging/windows)
  set(CPACK_PACKAGE_INSTALL_DIRECTORY "Ravik 1")
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Ravik1)
  set(CPACK_NSIS_PACKAGE_NAME "Ravik 1")
  set(CPACK_NSIS_DISPLAY_NAME "Ravik 1")
  set(CPACK_NSIS_INSTALLED_ICON_NAME Ravik1.exe)
  set(CPACK_NSIS_UNINSTALL_NAME Deinstallieren)
  set(CPACK_NSIS_URL_INFO_ABOUT ${CPACK_PACKAGE_HOMEPAGE_URL})
  set(CPACK_NSIS_MUI_ICON ${CMAKE_SOURCE_DIR}/res/Ravik1.ico)
  set(CPACK_NSIS_MUI_UNIICON ${CMAKE_SOURCE_DIR}/res/Ravik1.ico)
  set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
  # The read-me of the installed program (cmake/WindowsSetupStaging.cmake).
  set(CPACK_RAVIK_SETUP_README ${CMAKE_BINARY_DIR}/packaging/LIESMICH-setup.txt)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
Ravik 1 ist ein Datenlogger zwischen serieller Leitung und USB-Stick. Er
liest seine Einstellungen aus Config1.ini, Config2.ini oder Config3.ini im
Hauptverzeichnis des Sticks.
.
In diesem Fenster wählen Sie Baudrate (bit/s), Daten-Bits, Stopp-Bit(s)
und Parität, den Betriebsmodus (Aufnahme oder Wiedergabe), die
Wiedergabedatei und die Anzahl der Wiedergaben, und unter
USB-Stick-Laufwerk den Stick; dann speichern Sie die Einstellungen auf
den Stick oder laden sie von dort.
.
Dazu gehört ravik1-slot, das Slot-Dateien auf der Kommandozeile zeigt,
schreibt, kopiert und prüft, etwa um viele Sticks gleich einzurichten.]=])
  # dpkg-shlibdeps names the runtime libraries the binaries link. Qt finds
  # its platform plugins only at run time, so no linked library names the
  # package that brings the X11 one.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
endif()

include(CPack)
