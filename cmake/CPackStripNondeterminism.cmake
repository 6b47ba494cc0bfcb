# Run by CPack once the packages are made (CPACK_POST_BUILD_SCRIPTS).
# libarchive writes a ZIP member's DOS time in the packager's local time zone,
# and the members in the order they were found; Debian's strip-nondeterminism
# rewrites the times from the build's one time, in UTC, and sorts the members.
# The .deb and the installer need nothing more.
find_program (STRIP_NONDETERMINISM strip-nondeterminism)

foreach (package IN LISTS CPACK_PACKAGE_FILES)
    if (NOT package MATCHES "\\.zip$")
        continue()
    endif()

    if (NOT STRIP_NONDETERMINISM)
        message (FATAL_ERROR "strip-nondeterminism is needed for a reproducible ZIP (scripts/setup --package installs it)")
    endif()

    execute_process (COMMAND "${STRIP_NONDETERMINISM}" --type zip --timestamp "${CPACK_TINTORA_SOURCE_DATE_EPOCH}" "${package}"
                     COMMAND_ERROR_IS_FATAL ANY)
endforeach()
