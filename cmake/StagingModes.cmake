# Run by cpack on the staged tree of every package, last before it is
# packed: the same sources give the same package whatever the builder's
# umask and whenever it builds. Folders and programs 0755, other files
# 0644; every time stamp the last commit's (SOURCE_DATE_EPOCH, which
# scripts/package sets).
execute_process(COMMAND chmod -R u=rwX,go=rX "${CPACK_TEMPORARY_INSTALL_DIRECTORY}"
                COMMAND_ERROR_IS_FATAL ANY)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND find "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" -exec
                          touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
