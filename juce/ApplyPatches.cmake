# tintora_patch_juce (<source> <destination> <patch dir> <modules> <error var>)
#
# Makes <destination> a copy of the <modules> in <source> (Debian's JUCE)
# with the patches named in <patch dir>/series applied in order. Files that
# already hold the right content are left untouched, so a changed series
# recompiles only what it touches. On failure <error var> says which patch
# no longer applies, and why; on success it is empty. Needs `patch`.
# Usable in script mode (cmake -P), where the tests call it.
function (tintora_patch_juce source destination patchDir modules errorVar)
    set (${errorVar} "" PARENT_SCOPE)

    find_program (TINTORA_PATCH patch)
    if (NOT TINTORA_PATCH)
        set (${errorVar} "`patch` is not installed (scripts/setup installs it)" PARENT_SCOPE)
        return()
    endif()

    file (STRINGS "${patchDir}/series" series REGEX "^[^#]")

    set (staging "${destination}.staging")
    file (REMOVE_RECURSE "${staging}")
    file (MAKE_DIRECTORY "${staging}")

    foreach (module IN LISTS modules)
        file (COPY "${source}/${module}" DESTINATION "${staging}")
    endforeach()

    foreach (patchName IN LISTS series)
        execute_process (
            COMMAND "${TINTORA_PATCH}" -p1 --batch --forward --no-backup-if-mismatch
                    -d "${staging}" -i "${patchDir}/${patchName}"
            RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

        if (NOT result EQUAL 0)
            file (REMOVE_RECURSE "${staging}")
            set (${errorVar} "The JUCE patch ${patchName} no longer applies to ${source}:\n${output}" PARENT_SCOPE)
            return()
        endif()
    endforeach()

    file (GLOB_RECURSE stagedFiles RELATIVE "${staging}" "${staging}/*")
    file (GLOB_RECURSE oldFiles RELATIVE "${destination}" "${destination}/*")

    if (oldFiles)
        list (REMOVE_ITEM oldFiles ${stagedFiles})
    endif()

    foreach (stale IN LISTS oldFiles)
        file (REMOVE "${destination}/${stale}")
    endforeach()

    foreach (staged IN LISTS stagedFiles)
        get_filename_component (folder "${destination}/${staged}" DIRECTORY)
        file (MAKE_DIRECTORY "${folder}")
        file (COPY_FILE "${staging}/${staged}" "${destination}/${staged}" ONLY_IF_DIFFERENT)
    endforeach()

    file (REMOVE_RECURSE "${staging}")
endfunction()
