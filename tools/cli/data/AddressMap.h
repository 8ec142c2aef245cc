// Which record answers for each address: the first record in index order
// whose range holds it, as the library's lookups answer.
#pragma once

#include <cstdint>
#include <vector>

namespace cli {

class Database;

struct AddressSpan {
    uint32_t Start;
    uint32_t End;     // inclusive
    uint32_t Record;  // the record that answers, 0 where none holds the addresses
};

// The whole address space, 0.0.0.0 to 255.255.255.255, as maximal spans
// that one record answers (or none), in address order. One sweep over the
// sorted range boundaries, whatever the order of the records.
std::vector<AddressSpan> AnsweringRecords(const Database& db);

// The fewest CIDR blocks that make up start..end (inclusive), in address
// order: calls block(first address, prefix length) for each.
template <typename Block>
void ForEachCidrBlock(uint32_t start, uint32_t end, Block&& block) {
    uint64_t at = start;
    const uint64_t stop = uint64_t{end} + 1;
    while (at < stop) {
        // The largest block aligned at `at` that does not run past `end`.
        int bits = at == 0 ? 32 : __builtin_ctzll(at);
        while (bits > 0 && at + (uint64_t{1} << bits) > stop) --bits;
        block(static_cast<uint32_t>(at), 32 - bits);
        at += uint64_t{1} << bits;
    }
}

}  // namespace cli
