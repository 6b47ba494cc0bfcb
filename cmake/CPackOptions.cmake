# Read by CPack once per generator: the installer and the ZIP would
# otherwise get the same base name.
if (CPACK_GENERATOR STREQUAL "NSIS")
    set (CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
