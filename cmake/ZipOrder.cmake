# Run by cpack after it made the zip: CPack packs the files in the order
# the staged folder lists them, and that order differs from one file system
# to the next. The zip is made once more from the same staged files, in
# the order of their names, with the modes and times
# cmake/StagingModes.cmake gave them; a zip keeps local times, so they are
# written in UTC whatever the builder's time zone.
get_filename_component(top "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" NAME)
get_filename_component(parent "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" DIRECTORY)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${parent}" "${parent}/${top}/*")
list(SORT files)
foreach(zip IN LISTS CPACK_PACKAGE_FILES)
  file(REMOVE "${zip}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC
                          "${CMAKE_COMMAND}" -E tar cf "${zip}" --format=zip -- ${files}
                  WORKING_DIRECTORY "${parent}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
