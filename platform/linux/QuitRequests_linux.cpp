#include "platform/Platform.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

// SIGTERM (what `kill` and a session's logout send) and SIGHUP (a closed
// terminal) end the program the way its close button does. JUCE itself only
// turns SIGINT into a quit (LinuxErrorHandling in juce_linux_Messaging.cpp).
namespace
{
    constexpr int quitSignals[] = { SIGTERM, SIGHUP };

    // A handler only writes the signal's number into a pipe (which is
    // async-signal-safe); the message thread reads it.
    std::atomic<int> writeEnd { -1 };

    extern "C" void noteSignal (int signalNumber)
    {
        const auto savedErrno = errno;
        const auto byte = (unsigned char) signalNumber;

        if (const auto fd = writeEnd.load(); fd >= 0)
            [[maybe_unused]] const auto written = ::write (fd, &byte, 1);

        errno = savedErrno;
    }

    void setHandler (int signalNumber, void (*handler) (int))
    {
        struct sigaction action {};
        action.sa_handler = handler;
        action.sa_flags = SA_RESTART;
        sigemptyset (&action.sa_mask);
        sigaction (signalNumber, &action, nullptr);
    }
}

struct Platform::QuitRequests::Pimpl
{
    explicit Pimpl (std::function<void()> callback) : onQuit (std::move (callback))
    {
        int fds[2];

        if (::pipe2 (fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return;

        readEnd = fds[0];
        writeEnd = fds[1];

        juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { readSignals(); });

        for (const auto s : quitSignals)
            setHandler (s, noteSignal);
    }

    ~Pimpl()
    {
        if (readEnd < 0)
            return;

        for (const auto s : quitSignals)
            setHandler (s, SIG_DFL);

        juce::LinuxEventLoop::unregisterFdCallback (readEnd);
        ::close (writeEnd.exchange (-1));
        ::close (readEnd);
    }

    void readSignals()
    {
        bool quitRequested = false;
        unsigned char received[64];

        while (::read (readEnd, received, sizeof (received)) > 0)
            quitRequested = true;

        if (quitRequested && onQuit != nullptr)
            onQuit();
    }

    std::function<void()> onQuit;
    int readEnd = -1;
};

Platform::QuitRequests::QuitRequests (std::function<void()> onQuit)
    : pimpl (std::make_unique<Pimpl> (std::move (onQuit)))
{
}

Platform::QuitRequests::~QuitRequests() = default;
