// Numbers for 64-bit keys (addresses of texts, pairs of numbers): an
// open-addressing table. diff and info look up a key for each record of a
// database, millions of times; a table with a node per key spends most of
// that time allocating and following them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace cli {

class FlatIndex {
public:
    explicit FlatIndex(std::size_t expected = 0) { Resize(Capacity(expected)); }

    // The number of `key`: the one it was given when first inserted, or
    // `number` now when it is new (then true).
    std::pair<uint32_t, bool> Insert(uint64_t key, uint32_t number) {
        if ((FSize + 1) * 4 > FKeys.size() * 3) Resize(FKeys.size() * 2);
        for (std::size_t at = Slot(key);; at = (at + 1) & FMask) {
            if (FNumbers[at] == kFree) {
                FKeys[at] = key;
                FNumbers[at] = number;
                ++FSize;
                return {number, true};
            }
            if (FKeys[at] == key) return {FNumbers[at], false};
        }
    }

    std::size_t Size() const { return FSize; }

private:
    static constexpr uint32_t kFree = 0xFFFFFFFFu;

    static std::size_t Capacity(std::size_t expected) {
        std::size_t capacity = 16;
        while (capacity * 3 < expected * 4) capacity *= 2;
        return capacity;
    }

    std::size_t Slot(uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> FShift) & FMask;
    }

    void Resize(std::size_t capacity) {
        std::vector<uint64_t> keys(capacity);
        std::vector<uint32_t> numbers(capacity, kFree);
        std::swap(keys, FKeys);
        std::swap(numbers, FNumbers);
        FMask = capacity - 1;
        FShift = 64;
        for (std::size_t c = capacity; c > 1; c >>= 1) --FShift;
        FSize = 0;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (numbers[i] != kFree) (void)Insert(keys[i], numbers[i]);
    }

    std::vector<uint64_t> FKeys;
    std::vector<uint32_t> FNumbers;
    std::size_t FMask = 0;
    unsigned FShift = 64;
    std::size_t FSize = 0;
};

}  // namespace cli
