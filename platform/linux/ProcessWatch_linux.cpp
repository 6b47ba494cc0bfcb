#include "platform/Platform.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef SYS_pidfd_open
 #define SYS_pidfd_open 434
#endif

namespace
{

bool isAlive (pid_t pid)
{
    // EPERM: it is there, but another user's
    return ::kill (pid, 0) == 0 || errno == EPERM;
}

[[noreturn]] void exitNow()
{
    // The editor has gone, and with it whoever reads our output; nothing is
    // worth flushing or destroying, and another thread may be mid-answer
    std::_Exit (1);
}

void watch (pid_t pid)
{
    // A pidfd becomes readable when the process ends: no wake-ups until then
    // (Linux 5.3 and later). Older kernels: a look every few seconds.
    const int fd = (int) ::syscall (SYS_pidfd_open, pid, 0);

    if (fd >= 0)
    {
        pollfd item { fd, POLLIN, 0 };

        while (::poll (&item, 1, -1) < 0 && errno == EINTR)
            ;

        exitNow();
    }

    while (isAlive (pid))
        std::this_thread::sleep_for (std::chrono::seconds (3));

    exitNow();
}

} // namespace

bool Platform::exitWhenProcessEnds (juce::int64 processId)
{
    static std::mutex lock;
    static std::set<juce::int64> watched;

    if (processId <= 0 || processId > std::numeric_limits<pid_t>::max())
        return false;

    const auto pid = (pid_t) processId;

    // A process we cannot see (another PID namespace, say) is not taken for gone
    if (pid == ::getpid() || ! isAlive (pid))
        return false;

    const std::lock_guard<std::mutex> held (lock);

    if (watched.insert (processId).second)
        std::thread (watch, pid).detach();

    return true;
}
