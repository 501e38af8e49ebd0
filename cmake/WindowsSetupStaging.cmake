# Run by cpack on the staged tree of the Windows installer, before it is
# packed: the installed program gets the read-me of an installed program
# (Start menu, uninstaller) in place of the zip's.
file(GLOB_RECURSE readmes "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/LIESMICH.txt")
if(NOT readmes)
  message(FATAL_ERROR "no LIESMICH.txt in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(readme IN LISTS readmes)
  file(COPY_FILE "${CPACK_RAVIK_SETUP_README}" "${readme}")
endforeach()
