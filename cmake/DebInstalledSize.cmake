# Run by cpack after it made the .deb. CPack's Installed-Size adds up the
# staged entries' lengths, folders included, and a folder's length is the
# file system's own business (4 KiB on ext4, a few bytes on tmpfs), so the
# same files gave another control field on another disk. The field is
# counted again from the package's own files as Debian's tools count it
# (each file its size in KiB rounded up, every folder and link 1 KiB), and
# dpkg-deb packs the package anew: names sorted, owner root, times and
# modes as cmake/StagingModes.cmake gave them, the ar times from
# SOURCE_DATE_EPOCH.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/installed-size")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)

  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${tree}/*")
  list(FILTER entries EXCLUDE REGEX "^${tree}/DEBIAN(/|$)")
  set(kib 1) # the package's top folder
  foreach(entry IN LISTS entries)
    if(IS_SYMLINK "${entry}" OR IS_DIRECTORY "${entry}")
      math(EXPR kib "${kib} + 1")
    else()
      file(SIZE "${entry}" bytes)
      math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
    endif()
  endforeach()

  file(READ "${tree}/DEBIAN/control" control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control
                       "${control}")
  if(NOT control MATCHES "\nInstalled-Size: ${kib}\n")
    message(FATAL_ERROR "${deb}: no Installed-Size field in its control file")
  endif()
  file(WRITE "${tree}/DEBIAN/control" "${control}")

  # Extracted and written files take the builder's umask and the hour.
  execute_process(COMMAND chmod -R u=rwX,go=rX "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND find "${tree}" -exec touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE "${deb}")
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -z9 --build "${tree}" "${deb}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
