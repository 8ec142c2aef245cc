// What the library asks of the machine's memory: its large blocks on huge
// pages, and lines read ahead of need.
#pragma once

#include <cstddef>

namespace norrith {

// The huge page of x86-64 and of most arm64 Linux systems. A large block laid
// on them faults in once per 2 MiB instead of once per 4 KiB, and random reads
// across it miss fewer TLB entries.
constexpr size_t kHugePage = size_t{2} << 20;

// A hint to the processor to fetch the line at `address`; nothing where the
// compiler offers none. Never faults, wherever `address` points.
inline void Prefetch(const void* address) {
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

}  // namespace norrith
