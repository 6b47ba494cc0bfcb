# AddressSanitizer + UBSan for every target, including JUCE itself, so a
# use-after-free inside JUCE code called from ours is caught too.
if (TINTORA_SANITIZE)
    add_compile_options (-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options (-fsanitize=address,undefined)

    if (CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        add_compile_options ("-fsanitize-ignorelist=${CMAKE_CURRENT_LIST_DIR}/sanitizer-ignore.txt")
    endif()
endif()

# The fuzz targets (fuzz/, with clang): the sanitizers stop at the first
# fault, so libFuzzer sees it, and every target, JUCE included, is
# instrumented for libFuzzer's coverage.
if (TINTORA_FUZZ)
    if (NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message (FATAL_ERROR "The fuzz targets need clang (cmake --preset fuzz)")
    endif()

    add_compile_options (-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer
                         "-fsanitize-ignorelist=${CMAKE_CURRENT_LIST_DIR}/sanitizer-ignore.txt")
    add_link_options (-fsanitize=address,undefined)
endif()
