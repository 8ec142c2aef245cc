// How one fuzz input is read: a database file, optionally followed by
// "#NEXT#", a control part that picks the calls, and a second "#NEXT#" with a
// second database file to load over the first. A plain database file is a
// good input by itself: its own bytes, read backwards, then steer the calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace fuzzinput {

inline constexpr std::string_view kSeparator = "#NEXT#";

struct Parts {
    std::string First;
    std::string Control;
    std::string Second;
    bool HasSecond = false;
};

inline Parts Split(const uint8_t* data, size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    Parts parts;
    const size_t first = all.find(kSeparator);
    if (first == std::string_view::npos) {
        parts.First = all;
        parts.Control.assign(all.rbegin(), all.rend());
        return parts;
    }
    parts.First = all.substr(0, first);
    const std::string_view rest = all.substr(first + kSeparator.size());
    const size_t second = rest.find(kSeparator);
    parts.Control = rest.substr(0, second);
    if (second != std::string_view::npos) {
        parts.Second = rest.substr(second + kSeparator.size());
        parts.HasSecond = true;
    }
    return parts;
}

// An endless stream of choices drawn from the control bytes, repeating them
// when they run out (all zero when there are none).
class Control {
public:
    explicit Control(std::string bytes) : FBytes(std::move(bytes)) {}

    uint8_t Byte() {
        if (FBytes.empty()) return 0;
        const auto b = static_cast<uint8_t>(FBytes[FPosition % FBytes.size()]);
        ++FPosition;
        // Mix in how often the bytes came round, so a short control part still varies.
        return static_cast<uint8_t>(b + FPosition / FBytes.size() * 37);
    }
    bool Bit() { return Byte() & 1; }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
        return v;
    }
    // A number in [0, n), n > 0.
    uint32_t Below(uint32_t n) { return U32() % n; }

private:
    std::string FBytes;
    size_t FPosition = 0;
};

}  // namespace fuzzinput
