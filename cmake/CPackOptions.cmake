# Read by CPack once per generator, after CPackConfig.cmake.

# The installer and the ZIP would otherwise get the same base name.
if (CPACK_GENERATOR STREQUAL "NSIS")
    set (CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()

# The build's one time (cmake/Reproducible.cmake): CPack's archives give it
# to every member (whatever the file's own time) and to the gzip headers.
set (ENV{SOURCE_DATE_EPOCH} "${CPACK_TINTORA_SOURCE_DATE_EPOCH}")
