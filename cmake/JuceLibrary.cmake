# JUCE's module targets add their sources to every target that links them, so
# the app, the tests and the picture tool would each compile all of JUCE again.
# Instead the modules are compiled once, here, into one static library, and
# its include paths and definitions are handed on to whoever links it.
add_library (tintora_juce STATIC)

list (TRANSFORM TINTORA_JUCE_MODULES PREPEND "juce::" OUTPUT_VARIABLE _tintoraJuceTargets)
target_link_libraries (tintora_juce
    PRIVATE
        ${_tintoraJuceTargets}
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

include ("${CMAKE_CURRENT_LIST_DIR}/JuceDefinitions.cmake")

target_compile_definitions (tintora_juce
    PUBLIC
        ${TINTORA_JUCE_DEFINITIONS}
    INTERFACE
        $<TARGET_PROPERTY:tintora_juce,COMPILE_DEFINITIONS>)

target_include_directories (tintora_juce
    INTERFACE $<TARGET_PROPERTY:tintora_juce,INCLUDE_DIRECTORIES>)

# Debian builds JUCE against the system's image and compression libraries
# rather than the copies JUCE bundles.
if (TINTORA_PLATFORM STREQUAL "linux")
    target_link_libraries (tintora_juce PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS z)
else()
    # Windows: static libpng and libjpeg-turbo built by scripts/build-windows,
    # zlib from Debian's MinGW-w64 package.
    set (TINTORA_WINDOWS_DEPS "" CACHE PATH "Prefix holding the cross-built libpng and libjpeg")
    target_include_directories (tintora_juce SYSTEM PUBLIC "${TINTORA_WINDOWS_DEPS}/include")
    target_link_directories (tintora_juce PUBLIC "${TINTORA_WINDOWS_DEPS}/lib")
    target_link_libraries (tintora_juce PUBLIC png16 jpeg z)
endif()

set_target_properties (tintora_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
