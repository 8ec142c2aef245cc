/*
 * Encodes values of the MaxMind DB data format: control bytes with their extended type and size
 * bytes, strings, unsigned numbers, and the starts of maps and arrays. DataSection uses these
 * encoders to build the data section. Two maps with the same encoding share one offset, and a
 * string repeated inside a map becomes a pointer to its first copy wherever the pointer is
 * shorter.
 */
#include "MmdbData.h"

#include <stdexcept>

namespace cli::mmdb {
namespace {

// Writes the low `bytes` bytes of `value`, most significant first. A `bytes` of 0 writes nothing.
void AppendBigEndian(std::string& out, uint64_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// A pointer to `offset` in the data section: 2 to 5 bytes, the smaller the
// nearer the start.
std::string Pointer(uint32_t offset) {
    std::string out;
    // The control byte holds type 1 in its top three bits, the size class in bits 3–4, and the top
    // bits of the value in its low three bits.
    const auto control = [&](unsigned sizeBits, uint64_t top) {
        out.push_back(static_cast<char>((static_cast<unsigned>(Type::Pointer) << 5) | (sizeBits << 3) | top));
    };
    // Each larger class subtracts the reach of the ones before it: 2048, then 2048 + 2^19 =
    // 526336. For example, offset 3000 gives v = 952 and the bytes 0x28 0x03 0xB8. The 32-bit
    // class stores the offset without subtracting anything.
    if (offset < 2048) {
        control(0, offset >> 8);
        AppendBigEndian(out, offset, 1);
    } else if (offset < 2048 + (1u << 19)) {
        const uint32_t v = offset - 2048;
        control(1, v >> 16);
        AppendBigEndian(out, v, 2);
    } else if (offset < 526336 + (1u << 27)) {
        const uint32_t v = offset - 526336;
        control(2, v >> 24);
        AppendBigEndian(out, v, 3);
    } else {
        control(3, 0);
        AppendBigEndian(out, offset, 4);
    }
    return out;
}

}  // namespace

void AppendControl(std::string& out, Type type, std::size_t size) {
    const auto number = static_cast<unsigned>(type);
    // Uint64 (9) gets an extended byte of 2, and Array (11) one of 4.
    const unsigned typeBits = number <= 7 ? number << 5 : 0;  // 0: the type follows in the next byte
    std::string sizeBytes;
    unsigned sizeBits;
    // Sizes up to 28 fit in five bits. 29 is followed by one byte holding size - 29, 30 by two
    // holding size - 285, and 31 by three holding size - 65821. A size of 300 gives 30, then 00
    // 0F.
    if (size < 29) {
        sizeBits = static_cast<unsigned>(size);
    } else if (size < 29 + 256) {
        sizeBits = 29;
        AppendBigEndian(sizeBytes, size - 29, 1);
    } else if (size < 285 + 65536) {
        sizeBits = 30;
        AppendBigEndian(sizeBytes, size - 285, 2);
    } else if (size < 65821 + (1u << 24)) {
        sizeBits = 31;
        AppendBigEndian(sizeBytes, size - 65821, 3);
    } else {
        throw std::length_error("a MaxMind DB value cannot be this large");
    }
    // The order is fixed: the control byte, then any extended type byte, then the size bytes.
    out.push_back(static_cast<char>(typeBits | sizeBits));
    if (number > 7) out.push_back(static_cast<char>(number - 7));
    out += sizeBytes;
}

void AppendString(std::string& out, std::string_view utf8) {
    AppendControl(out, Type::Utf8String, utf8.size());
    out += utf8;
}

void AppendUnsigned(std::string& out, Type type, uint64_t value) {
    // The loop counts bytes up to the highest nonzero one: 0x1234 takes two bytes, and 0 takes
    // none, with no payload.
    int bytes = 0;
    while (bytes < 8 && (value >> (8 * bytes)) != 0) ++bytes;  // leading zero bytes are left out
    AppendControl(out, type, static_cast<std::size_t>(bytes));
    AppendBigEndian(out, value, bytes);
}

void AppendMapStart(std::string& out, std::size_t entries) { AppendControl(out, Type::Map, entries); }

void AppendArrayStart(std::string& out, std::size_t entries) { AppendControl(out, Type::Array, entries); }

void DataSection::AddString(std::string_view utf8) {
    std::string key(utf8);
    if (auto it = FStrings.find(key); it != FStrings.end()) {
        const std::string pointer = Pointer(it->second);
        // A string of n bytes costs at least n + 1 bytes, so the pointer is used only when it is
        // shorter than that. A one-byte string is always written again, since even the shortest
        // pointer takes two bytes.
        if (pointer.size() < utf8.size() + 1) {
            FBytes += pointer;
            return;
        }
    }
    const auto offset = static_cast<uint32_t>(FBytes.size());
    AppendString(FBytes, utf8);
    // emplace leaves an existing key alone, so the first offset is the one kept, and it gives the
    // shortest pointers.
    FStrings.emplace(std::move(key), offset);  // keeps the first, nearest place
}

uint32_t DataSection::AddMap(const StringMap& map) {
    // The map is first encoded with every string in full. That encoding is the key for finding an
    // identical map, whatever pointers its stored copy uses.
    std::string whole;
    AppendMapStart(whole, map.size());
    for (const auto& [key, value] : map) {
        AppendString(whole, key);
        AppendString(whole, value);
    }
    if (auto it = FMaps.find(whole); it != FMaps.end()) return it->second;
    // The size is checked before the cast, so a section past 4 GiB cannot wrap to a small offset.
    if (FBytes.size() > UINT32_MAX) throw std::length_error("a MaxMind DB data section cannot be this large");
    const auto offset = static_cast<uint32_t>(FBytes.size());
    AppendMapStart(FBytes, map.size());
    for (const auto& [key, value] : map) {
        // Keys and values go through AddString, so strings repeated across maps, such as the keys,
        // can become pointers.
        AddString(key);
        AddString(value);
    }
    FMaps.emplace(std::move(whole), offset);
    return offset;
}

}  // namespace cli::mmdb
