# JUCE 7.0.5 as Debian packages it (juce-modules-source), with the patches in
# juce/patches applied, in order, to a copy of the modules in the build tree.
# Stands in for find_package (JUCE): it loads the same CMake helpers from
# Debian's package, but adds the modules from the patched copy. The copy is
# made again only when a patch, the series or the JUCE sources change, so a
# reconfigure does not recompile JUCE. A patch that no longer applies stops
# the configure and says which.

set (TINTORA_JUCE_VERSION 7.0.5)

if (NOT JUCE_DIR)
    find_path (JUCE_DIR JUCEModuleSupport.cmake
        PATHS "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake" /usr/lib/cmake
        PATH_SUFFIXES "JUCE-${TINTORA_JUCE_VERSION}"
        NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
endif()

set (TINTORA_JUCE_SOURCE "/usr/share/juce/modules" CACHE PATH "JUCE's modules as packaged, before patching")

if (NOT EXISTS "${JUCE_DIR}/JUCEModuleSupport.cmake" OR NOT EXISTS "${TINTORA_JUCE_SOURCE}/juce_core")
    message (FATAL_ERROR "JUCE ${TINTORA_JUCE_VERSION} was not found (JUCE_DIR '${JUCE_DIR}', "
                         "modules '${TINTORA_JUCE_SOURCE}'): scripts/setup installs juce-modules-source")
endif()

# The modules Tintora uses: copied, patched, and compiled into tintora_juce_graphics
# and tintora_juce (juce/JuceLibrary.cmake)
set (TINTORA_JUCE_MODULES juce_core juce_events juce_data_structures juce_graphics juce_gui_basics)
set (_tintoraPatchDir "${CMAKE_CURRENT_LIST_DIR}/patches")
set (_tintoraPatched "${CMAKE_BINARY_DIR}/juce/modules")

file (STRINGS "${_tintoraPatchDir}/series" _tintoraSeries REGEX "^[^#]")
set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_tintoraPatchDir}/series")

# What the copy is made from: the sources' version file and every patch
file (SHA256 "${TINTORA_JUCE_SOURCE}/juce_core/juce_core.h" _tintoraFingerprint)
foreach (patchName IN LISTS _tintoraSeries)
    set (patchFile "${_tintoraPatchDir}/${patchName}")
    if (NOT EXISTS "${patchFile}")
        message (FATAL_ERROR "juce/patches/series names ${patchName}, which is not there")
    endif()
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patchFile}")
    file (SHA256 "${patchFile}" patchHash)
    string (APPEND _tintoraFingerprint " ${patchName}:${patchHash}")
endforeach()

set (_tintoraStamp "${CMAKE_BINARY_DIR}/juce/series-applied")
set (_tintoraApplied "")
if (EXISTS "${_tintoraStamp}")
    file (READ "${_tintoraStamp}" _tintoraApplied)
endif()

if (NOT _tintoraApplied STREQUAL _tintoraFingerprint)
    include ("${CMAKE_CURRENT_LIST_DIR}/ApplyPatches.cmake")
    tintora_patch_juce ("${TINTORA_JUCE_SOURCE}" "${_tintoraPatched}" "${_tintoraPatchDir}"
                        "${TINTORA_JUCE_MODULES}" patchError)

    if (patchError)
        file (REMOVE "${_tintoraStamp}")
        message (FATAL_ERROR "${patchError}\n(JUCE ${TINTORA_JUCE_VERSION} expected: "
                             "juce/patches holds patches against that version)")
    endif()

    file (WRITE "${_tintoraStamp}" "${_tintoraFingerprint}")
    list (LENGTH _tintoraSeries count)
    message (STATUS "JUCE ${TINTORA_JUCE_VERSION}: ${count} patches applied to a copy in ${_tintoraPatched}")
endif()

# What Debian's JUCEConfig.cmake does, but for the patched copy
set (JUCE_MODULES_DIR "${_tintoraPatched}" CACHE INTERNAL "The path to JUCE modules")
include ("${JUCE_DIR}/JUCEModuleSupport.cmake")
include ("${JUCE_DIR}/JUCEUtils.cmake")

if (NOT TARGET juce::juceaide)
    add_executable (juce::juceaide IMPORTED)
    get_filename_component (_tintoraJuceaide "${JUCE_DIR}/../../juce/juceaide" ABSOLUTE)
    set_target_properties (juce::juceaide PROPERTIES IMPORTED_LOCATION "${_tintoraJuceaide}")
endif()

foreach (module IN LISTS TINTORA_JUCE_MODULES)
    juce_add_module ("${_tintoraPatched}/${module}" ALIAS_NAMESPACE juce)
endforeach()

# Patch 0015 includes the AT-SPI bridge, juce/native/juce_linux_Accessibility.cpp,
# into juce_gui_basics.cpp from the include path rather than carrying it: the
# compiler reads it where it is, and the build's dependency scan sees it, so a
# change to it recompiles juce_gui_basics.cpp alone
target_include_directories (juce_gui_basics INTERFACE "${CMAKE_CURRENT_LIST_DIR}/native")
