# JUCE's module targets add their sources to every target that links them, so
# the app, the tests and the tools would each compile all of JUCE again.
# Instead the modules are compiled once, here, into two static libraries that
# hand their include paths and definitions on to whoever links them:
#   tintora_juce_graphics  juce_core, juce_events, juce_graphics: all the
#                          colour code needs (no windows, no widgets)
#   tintora_juce           juce_data_structures and juce_gui_basics on top
# JUCE's own sources compile without warnings: they are not ours to fix, and
# screens of them would hide any warning of ours.

include ("${CMAKE_CURRENT_LIST_DIR}/JuceSettings.cmake")

get_property (_tintoraJuceModuleNames GLOBAL PROPERTY _juce_module_names)

# tintora_add_juce_library (<target> <module>...)
# A static library of the named modules' sources with their usage
# requirements, but not the sources of the modules they depend on (those come
# from whichever library the caller links it to).
function (tintora_add_juce_library target)
    add_library (${target} STATIC)

    foreach (module IN LISTS ARGN)
        get_target_property (sources ${module} INTERFACE_JUCE_MODULE_SOURCES)
        target_sources (${target} PRIVATE ${sources})

        foreach (property IN ITEMS COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FEATURES INCLUDE_DIRECTORIES LINK_DIRECTORIES)
            get_target_property (values ${module} INTERFACE_${property})

            if (values)
                set_property (TARGET ${target} APPEND PROPERTY ${property} ${values})
                set_property (TARGET ${target} APPEND PROPERTY INTERFACE_${property} ${values})
            endif()
        endforeach()

        # What the module links, less other modules: their sources are elsewhere
        get_target_property (libraries ${module} INTERFACE_LINK_LIBRARIES)

        foreach (library IN LISTS libraries)
            string (REGEX REPLACE "^juce::" "" bare "${library}")

            if (library AND NOT bare IN_LIST _tintoraJuceModuleNames)
                target_link_libraries (${target} PUBLIC ${library})
            endif()
        endforeach()
    endforeach()

    target_compile_definitions (${target} PUBLIC ${TINTORA_JUCE_DEFINITIONS})
    target_link_libraries (${target} PUBLIC juce::juce_recommended_config_flags)

    # Our code keeps JUCE's recommended warnings; JUCE's headers, included as
    # system headers, and its sources, compiled with -w, add none of theirs
    set_target_properties (${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options (${target} PRIVATE -w)
    target_link_libraries (${target} INTERFACE juce::juce_recommended_warning_flags)
    get_target_property (includes ${target} INCLUDE_DIRECTORIES)
    set_property (TARGET ${target} APPEND PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${includes})
endfunction()

tintora_add_juce_library (tintora_juce_graphics juce_core juce_events juce_graphics)
tintora_add_juce_library (tintora_juce juce_data_structures juce_gui_basics)
target_link_libraries (tintora_juce PUBLIC tintora_juce_graphics)

# Debian builds JUCE against the system's image and compression libraries
# rather than the copies JUCE bundles.
if (TINTORA_PLATFORM STREQUAL "linux")
    target_link_libraries (tintora_juce_graphics PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS z)

    # The AT-SPI bridge (juce/patches) builds where libdbus's headers are; it
    # opens the library itself at run time, so nothing links it
    find_package (PkgConfig REQUIRED)
    pkg_check_modules (TINTORA_DBUS REQUIRED dbus-1)
    target_include_directories (tintora_juce SYSTEM PRIVATE ${TINTORA_DBUS_INCLUDE_DIRS})
else()
    # Windows: static libpng and libjpeg-turbo built by scripts/build-windows,
    # zlib from Debian's MinGW-w64 package.
    set (TINTORA_WINDOWS_DEPS "" CACHE PATH "Prefix holding the cross-built libpng and libjpeg")
    target_include_directories (tintora_juce_graphics SYSTEM PUBLIC "${TINTORA_WINDOWS_DEPS}/include")
    target_link_directories (tintora_juce_graphics PUBLIC "${TINTORA_WINDOWS_DEPS}/lib")
    target_link_libraries (tintora_juce_graphics PUBLIC png16 jpeg z)
endif()
