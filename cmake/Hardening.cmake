# Optimised builds carry the hardening Debian gives its own packages
# (dpkg-buildflags with hardening=+all): stack protector, fortified libc
# calls, control-flow protection, a read-only GOT bound at start (full RELRO)
# and a position-independent executable. Applies to every target configured
# after this, JUCE included, whether or not a preset is used. Debug builds
# (and the sanitizer build, which is one) stay as they are.
include (CheckPIESupported)
check_pie_supported()
set (CMAKE_POSITION_INDEPENDENT_CODE ON)

# The fuzz build is optimised but a sanitizer build (fortified calls would
# hide from AddressSanitizer what it should see)
if (TINTORA_FUZZ)
    set (_tintoraOptimised 0)
else()
    set (_tintoraOptimised "$<OR:$<CONFIG:Release>,$<CONFIG:RelWithDebInfo>,$<CONFIG:MinSizeRel>>")
endif()

if (TINTORA_PLATFORM STREQUAL "windows")
    # MinGW-w64: the stack protector comes from libssp, linked statically with
    # the rest, so the program still imports nothing but Windows' own DLLs.
    add_compile_options ("$<${_tintoraOptimised}:-fstack-protector-strong;-D_FORTIFY_SOURCE=2>")
    add_link_options ("$<${_tintoraOptimised}:-fstack-protector-strong>")
else()
    add_compile_options ("$<${_tintoraOptimised}:-fstack-protector-strong;-fstack-clash-protection;-D_FORTIFY_SOURCE=2;-fcf-protection>")
    add_link_options ("$<${_tintoraOptimised}:LINKER:-z,relro;LINKER:-z,now>")
endif()
