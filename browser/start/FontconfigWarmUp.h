// Fontconfig's configuration and font caches read on a thread of their own
// while the main thread loads Qt and builds the window. The window's first
// text needs them; read there, they cost the start as much again as all
// the rest of Qt's font work. Where fontconfig is not used this does nothing.
#pragma once

#include <thread>

class FontconfigWarmUp {
public:
    FontconfigWarmUp();
    // Waits for the thread, which is done long before the window closes.
    ~FontconfigWarmUp();
    FontconfigWarmUp(const FontconfigWarmUp&) = delete;
    FontconfigWarmUp& operator=(const FontconfigWarmUp&) = delete;

private:
    std::thread FThread;
};
