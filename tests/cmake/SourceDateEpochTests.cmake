# Which time a build records: the caller's SOURCE_DATE_EPOCH, else the last
# commit of the sources' own repository, else the changelog's date at noon
# UTC. Each case runs the function in a cmake of its own, so that a refusal
# (a fatal error) can be seen.
# Called with -DMODULE=<cmake/SourceDateEpoch.cmake> -DWORK=<scratch folder>
cmake_minimum_required (VERSION 3.22)
file (REMOVE_RECURSE "${WORK}")
file (MAKE_DIRECTORY "${WORK}")
set (driver "${WORK}/driver.cmake")
file (WRITE "${driver}" "include (\"${MODULE}\")\n"
    "tintora_source_date_epoch (\"\${SOURCE}\" \"\${RELEASE}\" epoch from)\n"
    "message (\"\${epoch} \${from}\")\n")

find_program (GIT git REQUIRED)

# A repository whose last commit is 2026-03-04 05:06:07 UTC (1772600767),
# authored a year earlier: the commit's own date counts.
function (make_repository dir)
    file (MAKE_DIRECTORY "${dir}")
    file (WRITE "${dir}/a.txt" "a\n")
    set (ENV{GIT_AUTHOR_DATE} "2025-03-04T05:06:07Z")
    set (ENV{GIT_COMMITTER_DATE} "2026-03-04T05:06:07Z")
    foreach (step IN ITEMS "init -q" "add a.txt" "-c user.name=T -c user.email=t@example.invalid commit -q -m a")
        separate_arguments (args UNIX_COMMAND "${step}")
        execute_process (COMMAND "${GIT}" -C "${dir}" ${args} RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
        if (NOT result EQUAL 0)
            message (FATAL_ERROR "git ${step} failed in ${dir}")
        endif()
    endforeach()
    unset (ENV{GIT_AUTHOR_DATE})
    unset (ENV{GIT_COMMITTER_DATE})
endfunction()

make_repository ("${WORK}/repo")
# A tarball unpacked inside someone else's repository: that history is not ours
file (MAKE_DIRECTORY "${WORK}/repo/vendor/tintora")
# A repository with no commit yet
file (MAKE_DIRECTORY "${WORK}/fresh")
execute_process (COMMAND "${GIT}" -C "${WORK}/fresh" init -q COMMAND_ERROR_IS_FATAL ANY)
file (MAKE_DIRECTORY "${WORK}/tarball")

# environment | sources | release date | expected output (a regex) or "refused: <message>"
set (cases
    "|repo|2026-12-15|^1772600767 the last commit$"
    "|repo/vendor/tintora|2026-12-15|^1797336000 the changelog$"
    "|fresh|2026-12-15|^1797336000 the changelog$"
    "|tarball|2026-12-15|^1797336000 the changelog$"
    "|tarball|2000-01-01|^946728000 the changelog$"
    "1234567890|repo|2026-12-15|^1234567890 SOURCE_DATE_EPOCH$"
    "0|tarball|2026-12-15|^0 SOURCE_DATE_EPOCH$"
    "yesterday|repo|2026-12-15|refused: SOURCE_DATE_EPOCH must be a number of seconds"
    "-5|repo|2026-12-15|refused: SOURCE_DATE_EPOCH must be a number of seconds"
    "1.5|repo|2026-12-15|refused: SOURCE_DATE_EPOCH must be a number of seconds"
    "|tarball|15.12.2026|refused: the release date '15.12.2026' is not a date")

foreach (case IN LISTS cases)
    string (REPLACE "|" ";" parts "${case}")
    list (GET parts 0 environment)
    list (GET parts 1 sources)
    list (GET parts 2 release)
    list (GET parts 3 expected)

    execute_process (COMMAND "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${environment}"
                             "${CMAKE_COMMAND}" "-DSOURCE=${WORK}/${sources}" "-DRELEASE=${release}" -P "${driver}"
                     RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors
                     OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)

    if (expected MATCHES "^refused: (.*)$")
        string (FIND "${errors}" "${CMAKE_MATCH_1}" at)
        if (result EQUAL 0 OR at EQUAL -1)
            message (SEND_ERROR "[${case}] should be refused saying '${CMAKE_MATCH_1}'; got ${result}: ${errors}")
        endif()
    elseif (NOT result EQUAL 0 OR NOT errors MATCHES "${expected}")
        message (SEND_ERROR "[${case}] expected '${expected}'; got ${result}: '${errors}'")
    endif()
endforeach()
