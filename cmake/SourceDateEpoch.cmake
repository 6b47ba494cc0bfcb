# tintora_source_date_epoch (SOURCE_DIR RELEASE_DATE OUT_EPOCH OUT_FROM)
# The one time a build records wherever it would record its own: seconds since
# 1970, UTC. SOURCE_DATE_EPOCH from the environment when the caller gives one
# (a packager's or a rebuilder's); else the date of the last commit of
# SOURCE_DIR's own repository; else, for sources without their history (a
# tarball, even one unpacked inside another repository), the changelog's time:
# RELEASE_DATE (YYYY-MM-DD) at noon UTC. OUT_FROM says which, for the log.
function (tintora_source_date_epoch sourceDir releaseDate outEpoch outFrom)
    if (NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
        set (epoch "$ENV{SOURCE_DATE_EPOCH}")
        set (from "SOURCE_DATE_EPOCH")

        if (NOT epoch MATCHES "^[0-9]+$")
            message (FATAL_ERROR "SOURCE_DATE_EPOCH must be a number of seconds since 1970; got: '${epoch}'")
        endif()
    else()
        set (epoch "")
        find_package (Git QUIET)

        if (GIT_FOUND AND EXISTS "${sourceDir}/.git")
            execute_process (COMMAND "${GIT_EXECUTABLE}" -C "${sourceDir}" log -1 --format=%ct
                             OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                             RESULT_VARIABLE result ERROR_QUIET)
            if (result EQUAL 0 AND epoch MATCHES "^[0-9]+$")
                set (from "the last commit")
            else()
                set (epoch "")
            endif()
        endif()

        if (epoch STREQUAL "")
            execute_process (COMMAND date -u -d "${releaseDate} 12:00:00" +%s
                             OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                             RESULT_VARIABLE result ERROR_QUIET)
            if (NOT result EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
                message (FATAL_ERROR "the release date '${releaseDate}' is not a date (YYYY-MM-DD)")
            endif()
            set (from "the changelog")
        endif()
    endif()

    set (${outEpoch} "${epoch}" PARENT_SCOPE)
    set (${outFrom} "${from}" PARENT_SCOPE)
endfunction()
