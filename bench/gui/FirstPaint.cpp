// Starts a program on the X server of $DISPLAY and prints how many
// milliseconds pass from just before its start to the first pixels it draws
// into a window of its own, as the X server's DAMAGE extension reports them,
// and that window's size (WIDTHxHEIGHT). Then the program is ended.
//
//     first_paint COMMAND [ARGUMENTS...]
//
// Meant for a bare server with no window manager and no other client: every
// window created on it in that time is taken to be the program's.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Windows that take no damage (input-only ones) answer BadMatch; they are no
// concern here.
int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// Asks the program to end, and makes it after two seconds.
void EndChild(pid_t child)
{
    kill(child, SIGTERM);
    for (int tries = 0; tries < 200; ++tries) {
        if (waitpid(child, nullptr, WNOHANG) == child)
            return;
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: first_paint COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "first_paint: cannot open the display\n");
        return 2;
    }
    int damageEvent = 0;
    int damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "first_paint: the X server has no DAMAGE extension\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    // Windows are watched from their creation, before anything can be drawn
    // into them.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("first_paint: fork");
        return 2;
    }
    if (child == 0) {
        close(ConnectionNumber(display));
        execvp(argv[1], argv + 1);
        std::perror("first_paint: exec");
        _exit(127);
    }

    std::set<Window> watched;
    const auto watch = [&](Window window) {
        if (watched.insert(window).second)
            XDamageCreate(display, window, XDamageReportNonEmpty);
    };
    const auto deadline = start + std::chrono::seconds(30);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify) {
                watch(event.xcreatewindow.window);
            } else if (event.type == MapNotify) {
                watch(event.xmap.window);
            } else if (event.type == damageEvent + XDamageNotify) {
                const auto elapsed = Clock::now() - start;
                const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
                std::printf("%.1f %dx%d\n",
                            std::chrono::duration<double, std::milli>(elapsed).count(),
                            damage.geometry.width, damage.geometry.height);
                EndChild(child);
                return 0;
            }
        }
        if (waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "first_paint: %s ended before it drew anything\n", argv[1]);
            return 1;
        }
        if (Clock::now() > deadline) {
            std::fprintf(stderr, "first_paint: %s drew nothing within 30 s\n", argv[1]);
            EndChild(child);
            return 1;
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 20);
    }
}
