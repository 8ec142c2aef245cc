// Files in the layouts lookups meet, the answer a plain reading of their
// ranges gives, and the check of a record against it: for the tests of
// lookups through a handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "QQWryWriter.h"
#include "norrith.h"

namespace lookuplayouts {

using qqwry::WriterRecord;

// A record numbered `n` among others: texts repeat, and pairs of them, so
// that the writer reaches most of them through redirects; some are empty.
WriterRecord Range(uint32_t first, uint32_t last, size_t n);

// Ranges that cover every address, of sizes from one address to millions,
// as a sample built from a country table is.
std::vector<WriterRecord> SampleLike();
// Ordered ranges with gaps between them.
std::vector<WriterRecord> WithGaps();
// The same in no order.
std::vector<WriterRecord> Unordered();
// Ranges crossing and repeating others, in no order.
std::vector<WriterRecord> Overlapping();
// Ranges nested in later ones split those into more runs than there are
// records.
std::vector<WriterRecord> Nested();
// Single addresses side by side in one /16, among wider neighbours.
std::vector<WriterRecord> ManySingles();
// The first `count` records of `records`.
std::vector<WriterRecord> FirstOf(std::vector<WriterRecord> records, size_t count);

// The first record in index order that holds `address`, or 0.
uint32_t PlainLookup(const std::vector<WriterRecord>& records, uint32_t address);

// A record given, as the writer's record it must be.
void ExpectRecord(const norrith_record& got, const std::vector<WriterRecord>& records, uint32_t index,
                  const std::string& where);

}  // namespace lookuplayouts
