# Read by cpack for each generator (CPACK_PROJECT_CONFIG_FILE).
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "Ravik1-${CPACK_PACKAGE_VERSION}-setup")
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/WindowsSetupStaging.cmake
                              ${CMAKE_CURRENT_LIST_DIR}/StagingModes.cmake)
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  # Also the name of the folder the zip unpacks to.
  set(CPACK_PACKAGE_FILE_NAME "Ravik1-${CPACK_PACKAGE_VERSION}")
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StagingModes.cmake)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/ZipOrder.cmake)
elseif(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebStaging.cmake
                              ${CMAKE_CURRENT_LIST_DIR}/StagingModes.cmake)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebInstalledSize.cmake)
endif()
