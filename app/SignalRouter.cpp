#include "app/SignalRouter.h"

#if JUCE_LINUX || JUCE_BSD

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    constexpr int routedSignals[] = { SIGTERM, SIGHUP, SIGCHLD };

    // The only thing a handler does is write the signal's number into a pipe
    // (async-signal-safe); the message thread reads it.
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
        action.sa_flags = SA_RESTART | (signalNumber == SIGCHLD ? SA_NOCLDSTOP : 0);
        sigemptyset (&action.sa_mask);
        sigaction (signalNumber, &action, nullptr);
    }
}

SignalRouter::SignalRouter (std::function<void()> quitCallback)
    : onQuitRequest (std::move (quitCallback))
{
    int fds[2];

    if (::pipe2 (fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    readEnd = fds[0];
    writeEnd = fds[1];

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { handlePendingSignals(); });

    for (const auto s : routedSignals)
        setHandler (s, noteSignal);

    // Children that ended before the handler was in place
    handlePendingSignals();
}

SignalRouter::~SignalRouter()
{
    if (readEnd < 0)
        return;

    for (const auto s : routedSignals)
        setHandler (s, SIG_DFL);

    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (writeEnd.exchange (-1));
    ::close (readEnd);
}

void SignalRouter::handlePendingSignals()
{
    bool quitRequested = false;
    unsigned char received[64];

    for (;;)
    {
        const auto count = ::read (readEnd, received, sizeof (received));

        if (count <= 0)
            break;

        for (ssize_t i = 0; i < count; ++i)
            quitRequested = quitRequested || received[i] == SIGTERM || received[i] == SIGHUP;
    }

    // Only children that have already ended; JUCE waits for its own
    // short-lived helper processes synchronously, on this same thread, so
    // none of those is ever taken from it here.
    while (::waitpid (-1, nullptr, WNOHANG) > 0)
    {
    }

    if (quitRequested && onQuitRequest != nullptr)
        onQuitRequest();
}

#else

SignalRouter::SignalRouter (std::function<void()> quitCallback) : onQuitRequest (std::move (quitCallback)) {}
SignalRouter::~SignalRouter() = default;
void SignalRouter::handlePendingSignals() {}

#endif
