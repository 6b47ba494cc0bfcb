#include "platform/Platform.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

juce::StringArray Platform::commandLineArguments (int, const char**)
{
    // WinMain has no argv: JUCE splits the UTF-16 command line as the C
    // runtime would (CommandLineToArgvW)
    return juce::JUCEApplicationBase::getCommandLineParameterArray();
}

namespace
{
    UINT previousOutputCodePage = 0;

    bool isMissing (DWORD stream)
    {
        const auto handle = GetStdHandle (stream);
        return handle == nullptr || handle == INVALID_HANDLE_VALUE;
    }
}

void Platform::useParentConsole()
{
    // Streams the caller redirected (a pipe, a file) were handed over at
    // start-up and stay as they are; only the others go to the console of the
    // terminal that started the program, when there is one. Started from the
    // Start menu or Explorer there is none, and no console window appears.
    const auto missingIn = isMissing (STD_INPUT_HANDLE);
    const auto missingOut = isMissing (STD_OUTPUT_HANDLE);
    const auto missingErr = isMissing (STD_ERROR_HANDLE);

    if (! (missingIn || missingOut || missingErr) || ! AttachConsole (ATTACH_PARENT_PROCESS))
        return;

    if (missingOut)  std::freopen ("CONOUT$", "w", stdout);
    if (missingErr)  std::freopen ("CONOUT$", "w", stderr);
    if (missingIn)   std::freopen ("CONIN$", "r", stdin);

    // The answers are UTF-8; the console shows them as such while the program
    // runs, and the terminal gets its own code page back at exit
    previousOutputCodePage = GetConsoleOutputCP();
    SetConsoleOutputCP (CP_UTF8);
    std::atexit ([] { SetConsoleOutputCP (previousOutputCodePage); });
}

// A write to a pipe the client closed fails here without a signal, and the
// heap is the system's
void Platform::prepareServerProcess() {}

void Platform::useBinaryStandardStreams()
{
    _setmode (_fileno (stdin), _O_BINARY);
    _setmode (_fileno (stdout), _O_BINARY);
}
