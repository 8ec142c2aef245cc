// MaxMind DB files (format 2.0) of IPv4 addresses: the binary search tree
// over the address bits, 16 zero bytes, the data section, and the metadata
// after its marker.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "MmdbData.h"

namespace cli::mmdb {

struct Range {
    uint32_t Start;
    uint32_t End;        // inclusive
    uint32_t DataOffset; // where the value of these addresses begins in the data section
};

struct Metadata {
    std::string DatabaseType;
    std::vector<std::string> Languages;
    std::vector<std::pair<std::string, std::string>> Description;  // language, text
    uint64_t BuildEpoch = 0;
};

struct Layout {
    uint32_t NodeCount = 0;
    uint16_t RecordSize = 0;
};

// The whole file. `ranges` ascending and disjoint; addresses in none of them
// have no data. The record size is the smallest that fits, but not below
// `leastRecordSize`, which lets a small file show the wider layouts. Throws
// std::length_error when the tree and the data do not fit 32-bit records.
std::string BuildIpv4Database(const std::vector<Range>& ranges, const DataSection& data, const Metadata& metadata,
                              Layout* layout = nullptr, uint16_t leastRecordSize = 24);

// The smallest record size, 24, 28 or 32 bits, whose records can hold every
// node number and data pointer; 0 when none can.
uint16_t SmallestRecordSize(uint64_t nodeCount, uint64_t dataSize);

}  // namespace cli::mmdb
