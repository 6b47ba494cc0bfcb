#include "platform/Platform.h"

#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include <windows.h>

bool Platform::exitWhenProcessEnds (juce::int64 processId)
{
    static std::mutex lock;
    static std::set<juce::int64> watched;

    if (processId <= 0 || processId > 0xffffffffLL || (DWORD) processId == ::GetCurrentProcessId())
        return false;

    const std::lock_guard<std::mutex> held (lock);

    if (watched.count (processId) > 0)
        return true;

    // A process we may not open is not taken for gone
    const auto process = ::OpenProcess (SYNCHRONIZE, FALSE, (DWORD) processId);

    if (process == nullptr)
        return false;

    watched.insert (processId);

    std::thread ([process]
    {
        ::WaitForSingleObject (process, INFINITE);

        // The editor has gone, and with it whoever reads our output; nothing
        // is worth flushing or destroying, and another thread may be mid-answer
        std::_Exit (1);
    }).detach();

    return true;
}
