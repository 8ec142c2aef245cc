// The addresses that SearchIP is timed on: 65,536, uniform over the address
// space and the same in every run, so that figures of two programs compare.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace bench {

inline std::vector<uint32_t> RandomAddresses() {
    std::mt19937 random(1);
    std::vector<uint32_t> addresses(1 << 16);
    for (uint32_t& a : addresses) a = static_cast<uint32_t>(random());
    return addresses;
}

}  // namespace bench
