// Starts a program and watches one screen pixel: the moment it first changes
// (the window is mapped and drawn at all) and the moment it turns 0x1e90ff
// (the first frame showing the chart: swatch C 10 of a centred Tintora
// window, or the empty window's fill). Then ends the program and reports its
// peak resident memory.
//   tintora_bench_probe X Y PROGRAM [ARGS...]
// prints: mapped_ms first_frame_ms peak_rss_kib

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
    unsigned long pixelAt (Display* display, Window root, int x, int y)
    {
        XImage* image = XGetImage (display, root, x, y, 1, 1, AllPlanes, ZPixmap);
        const auto pixel = XGetPixel (image, 0, 0) & 0xffffff;
        XDestroyImage (image);
        return pixel;
    }
}

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf (stderr, "usage: tintora_bench_probe X Y PROGRAM [ARGS...]\n");
        return 2;
    }

    const int x = std::atoi (argv[1]), y = std::atoi (argv[2]);
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::fprintf (stderr, "no display\n");
        return 1;
    }

    const auto root = DefaultRootWindow (display);
    const auto background = pixelAt (display, root, x, y);
    const auto start = std::chrono::steady_clock::now();
    const auto pid = fork();

    if (pid == 0)
    {
        execvp (argv[3], argv + 3);
        _exit (127);
    }

    const auto elapsedMs = [&] { return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count(); };
    double mapped = -1, firstFrame = -1;

    while (elapsedMs() < 20000)
    {
        const auto pixel = pixelAt (display, root, x, y);

        if (mapped < 0 && pixel != background)
            mapped = elapsedMs();

        if (pixel == 0x1e90ff)
        {
            firstFrame = elapsedMs();
            break;
        }

        std::this_thread::sleep_for (std::chrono::microseconds (250));
    }

    // Let it settle, then end it; the peak memory includes the whole start.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    kill (pid, SIGTERM);

    int status = 0;
    rusage usage {};
    wait4 (pid, &status, 0, &usage);
    XCloseDisplay (display);

    std::printf ("%.1f %.1f %ld\n", mapped, firstFrame, usage.ru_maxrss);
    return firstFrame < 0 ? 1 : 0;
}
