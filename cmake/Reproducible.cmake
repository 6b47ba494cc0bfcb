# The same sources give the same bytes, whoever builds them, in whatever
# folder, at whatever time (the program, and through cmake/CPackOptions.cmake
# the three packages):
#
# - one time stands for every time a build would record (SOURCE_DATE_EPOCH,
#   else the last commit's, else the changelog's: cmake/SourceDateEpoch.cmake),
#   read when the build is configured.
# - the build's folders are not recorded in the objects (-ffile-prefix-map;
#   not in Debug builds).
# - JUCE's Time::getCompilationDate (juce_core/time/juce_Time.cpp) reads
#   __DATE__ and __TIME__: they are given that one time. GCC would take it from
#   SOURCE_DATE_EPOCH in the environment, but an environment is not part of a
#   build's configuration: an object compiled earlier would keep its own time,
#   as nothing would know to compile it again.
# - the Windows program's header carries no link time (cmake/WindowsResources.cmake).
# - installed folders get 0755 whatever the umask.

include ("${CMAKE_CURRENT_LIST_DIR}/SourceDateEpoch.cmake")
tintora_source_date_epoch ("${PROJECT_SOURCE_DIR}" "${TINTORA_RELEASE_DATE}" TINTORA_SOURCE_DATE_EPOCH _from)
message (STATUS "Build time stamps: ${TINTORA_SOURCE_DATE_EPOCH} (from ${_from})")

# __DATE__ is "Mmm dd yyyy" with the day padded by a space, in English
execute_process (COMMAND env LC_ALL=C date -u -d "@${TINTORA_SOURCE_DATE_EPOCH}" "+%b %e %Y"
                 OUTPUT_VARIABLE TINTORA_BUILD_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                 COMMAND_ERROR_IS_FATAL ANY)
execute_process (COMMAND env LC_ALL=C date -u -d "@${TINTORA_SOURCE_DATE_EPOCH}" +%H:%M:%S
                 OUTPUT_VARIABLE TINTORA_BUILD_TIME OUTPUT_STRIP_TRAILING_WHITESPACE
                 COMMAND_ERROR_IS_FATAL ANY)

# The last map given wins where both match: the build folder may lie inside
# the sources (the presets' build/<name>). Debug builds keep their real paths,
# for the debugger to find the sources.
add_compile_options ("$<$<NOT:$<CONFIG:Debug>>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.;-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>")

set (CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
     OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# juce_core's one source file, compiled into tintora_juce_graphics (juce/JuceLibrary.cmake).
# The time goes in through a header, not a definition: a definition is a flag
# of the whole target, and changing it would recompile all of JUCE after
# every commit; the header is rewritten only when the time changes, and only
# juce_core.cpp reads it.
configure_file ("${CMAKE_CURRENT_LIST_DIR}/CompilationDate.h.in"
                "${PROJECT_BINARY_DIR}/generated/CompilationDate.h" @ONLY)
set_source_files_properties ("${JUCE_MODULES_DIR}/juce_core/juce_core.cpp" PROPERTIES
    COMPILE_OPTIONS "-Wno-builtin-macro-redefined;-include;${PROJECT_BINARY_DIR}/generated/CompilationDate.h")
