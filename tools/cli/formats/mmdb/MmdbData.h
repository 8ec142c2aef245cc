// Values in the data format of MaxMind DB files (format 2.0): a control byte
// holding the type and the size, then the payload, numbers big-endian.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cli::mmdb {

enum class Type : uint8_t {
    Pointer = 1,
    Utf8String = 2,
    Uint16 = 5,
    Uint32 = 6,
    Map = 7,
    Uint64 = 9,  // this and the next are extended types: a second byte holds the number - 7
    Array = 11,
};

// The control byte (and extended type and size bytes) of a value of `type`
// whose size is `size`: bytes for strings, entries for maps and arrays.
void AppendControl(std::string& out, Type type, std::size_t size);

void AppendString(std::string& out, std::string_view utf8);
void AppendUnsigned(std::string& out, Type type, uint64_t value);  // Uint16, Uint32 or Uint64
void AppendMapStart(std::string& out, std::size_t entries);       // then key, value, key, value...
void AppendArrayStart(std::string& out, std::size_t entries);

// The data section: maps of strings to strings, each distinct map written
// once, and a string written before replaced by a pointer to it wherever
// that is shorter.
class DataSection {
public:
    using StringMap = std::vector<std::pair<std::string, std::string>>;

    // The offset of `map` in the section, where the search tree points.
    uint32_t AddMap(const StringMap& map);
    const std::string& Bytes() const { return FBytes; }

private:
    void AddString(std::string_view utf8);

    std::string FBytes;
    std::unordered_map<std::string, uint32_t> FStrings;
    std::unordered_map<std::string, uint32_t> FMaps;  // by the map's encoding
};

}  // namespace cli::mmdb
