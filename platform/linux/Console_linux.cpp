#include "platform/Platform.h"
#include "colour/SafeText.h"

#include <cstring>
#include <csignal>
#include <malloc.h>

juce::StringArray Platform::commandLineArguments (int argc, const char** argv)
{
    // The bytes as the shell gave them; they need not be UTF-8
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (SafeText::fromBytes (argv[i], std::strlen (argv[i])));

    return arguments;
}

// A program started from a terminal has it on its standard streams already
void Platform::useParentConsole() {}

// Bytes are bytes here
void Platform::useBinaryStandardStreams() {}

void Platform::prepareServerProcess()
{
    // Writing to a closed pipe fails with EPIPE instead of ending the
    // process silently; the server sees its output fail and ends with 1
    std::signal (SIGPIPE, SIG_IGN);

    // glibc gives each thread that meets contention an arena of its own, up
    // to eight a core, and memory freed in one is not given back through
    // another: two threads need no more than two
    mallopt (M_ARENA_MAX, 2);
}
