# The Windows program's resources: our own icon groups, version block and
# manifest (resources/Tintora.rc.in). juce_add_gui_app already compiles a
# generated resources.rc, which includes JUCE_USER_DEFINED_RC_FILE in place of
# its own version block when that is defined; no icon is given to JUCE, so the
# generated file contributes nothing else.
function (tintora_add_windows_resources target)
    set (TINTORA_RC_DIR "${CMAKE_CURRENT_BINARY_DIR}/windows-resources")

    configure_file ("${PROJECT_SOURCE_DIR}/resources/Tintora.rc.in" "${TINTORA_RC_DIR}/Tintora.rc" @ONLY)
    configure_file ("${PROJECT_SOURCE_DIR}/resources/Tintora.manifest" "${TINTORA_RC_DIR}/Tintora.manifest" COPYONLY)
    configure_file ("${PROJECT_SOURCE_DIR}/resources/Tintora.ico" "${TINTORA_RC_DIR}/Tintora.ico" COPYONLY)

    target_compile_options (${target} PRIVATE
        "$<$<COMPILE_LANGUAGE:RC>:-DJUCE_USER_DEFINED_RC_FILE=\\\"Tintora.rc\\\">"
        "$<$<COMPILE_LANGUAGE:RC>:-I${TINTORA_RC_DIR}>")

    # One self-contained executable with Windows' own DLLs only; ASLR (with
    # high-entropy addresses) and DEP on; no link time in the header (ld
    # writes the time of the link there by default), so that a build can be
    # reproduced.
    target_link_options (${target} PRIVATE
        -static -static-libgcc -static-libstdc++ -s
        -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va
        -Wl,--no-insert-timestamp)
endfunction()
