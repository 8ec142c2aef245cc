// Times that getrusage and wait4 report, in seconds.
#pragma once

#include <sys/time.h>

namespace toolbench {

inline double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

}  // namespace toolbench
