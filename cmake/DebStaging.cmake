# Run by cpack on the staged tree of the Debian package, before it is
# packed, to do what Debian's own package builds do.

# The programs lose the compiler's notes too, not only their symbols.
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note "${program}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# Manual pages and changelogs go compressed, with gzip -9n so that the
# same files give the same package.
file(GLOB_RECURSE compress LIST_DIRECTORIES false
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/*"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/*/changelog")
list(FILTER compress EXCLUDE REGEX "\\.gz$")
foreach(file IN LISTS compress)
  execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
