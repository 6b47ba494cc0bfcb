# AddressSanitizer + UBSan for every target, including JUCE itself, so a
# use-after-free inside JUCE code called from ours is caught too.
if (TINTORA_SANITIZE)
    add_compile_options (-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options (-fsanitize=address,undefined)
endif()
