include (FetchContent)

set (JUCE_TAG "v8.0.4")

FetchContent_Declare (Catch2
    GIT_REPOSITORY https://github.com/catchorg/Catch2.git
    GIT_TAG v3.5.2)

FetchContent_Declare (juce
    GIT_REPOSITORY https://github.com/juce-framework/JUCE.git
    GIT_TAG ${JUCE_TAG}
    GIT_SHALLOW ON)

FetchContent_MakeAvailable (Catch2 juce)
