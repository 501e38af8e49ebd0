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

# The installer's list of files, in an order of their names, not the order
# a folder happens to list them in: the same files give the same installer.
# packaging/windows/NSIS.template.in includes it.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(SORT files)
set(install "")
set(delete "")
set(folders "")
set(folder ".")
foreach(file IN LISTS files)
  string(REPLACE "/" "\\" windows_file "${file}")
  get_filename_component(dir "${file}" DIRECTORY)
  if(NOT dir)
    set(dir ".")
  endif()
  if(NOT dir STREQUAL folder)
    set(folder "${dir}")
    string(REPLACE "/" "\\" windows_dir "${dir}")
    string(APPEND install "  SetOutPath \"$INSTDIR\\${windows_dir}\"\n")
    list(APPEND folders "${windows_dir}")
  endif()
  string(APPEND install "  File \"\${INST_DIR}\\${windows_file}\"\n")
  string(APPEND delete "  Delete \"$INSTDIR\\${windows_file}\"\n")
endforeach()
# Inner folders first.
set(remove "")
list(REMOVE_DUPLICATES folders)
list(SORT folders)
list(REVERSE folders)
foreach(dir IN LISTS folders)
  string(APPEND remove "  RMDir \"$INSTDIR\\${dir}\"\n")
endforeach()
file(WRITE "${CPACK_TOPLEVEL_DIRECTORY}/ravik-files.nsh"
     "!macro RAVIK_INSTALL_FILES\n  SetOutPath \"$INSTDIR\"\n${install}  SetOutPath \"$INSTDIR\"\n!macroend\n"
     "!macro RAVIK_DELETE_FILES\n${delete}!macroend\n"
     "!macro RAVIK_DELETE_FOLDERS\n${remove}!macroend\n")
