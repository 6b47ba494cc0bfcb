#include "app/CommandLine.h"
#include "app/TintoraApplication.h"

#include <iostream>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wmissing-prototypes")

JUCE_CREATE_APPLICATION_DEFINE (TintoraApplication)

// JUCE's START_JUCE_APPLICATION entry point with one step in front: given an
// option, Tintora answers on the command line, and JUCE's GUI is never
// started (no display needed, no window).
extern "C" JUCE_MAIN_FUNCTION
{
    const auto arguments = Platform::commandLineArguments (JUCE_MAIN_FUNCTION_ARGS);

    if (CommandLine::wanted (arguments))
    {
        Platform::useParentConsole();

        // Buffered standard streams: the answers go out in blocks (the
        // command line flushes when no input is waiting)
        std::ios::sync_with_stdio (false);
        return CommandLine::run (arguments, std::cin, std::cout, std::cerr);
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (JUCE_MAIN_FUNCTION_ARGS);
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
