// Test helpers for the handle interface: handles that close themselves,
// records copied out of a handle so that answers compare as values, and the
// databases the handle tests share.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "LibraryFixture.h"

namespace testdb {

struct HandleCloser {
    void operator()(norrith_db* db) const { norrith_close(db); }
};
using Handle = std::unique_ptr<norrith_db, HandleCloser>;

// Opens the file at `path`, or `bytes` from memory, and fails the test
// (returning null) unless the open succeeds.
Handle OpenPath(const std::string& path, unsigned flags);
Handle OpenBytes(const std::string& bytes, unsigned flags);

// A record with its texts copied, so that answers of different handles,
// threads and calls compare with ==. Index 0 stands for no record.
struct Answer {
    uint32_t Index = 0;
    uint32_t First = 0;
    uint32_t Last = 0;
    std::string Region;
    std::string Org;

    bool operator==(const Answer&) const = default;
};
void PrintTo(const Answer& answer, std::ostream* out);

Answer Copied(const norrith_record& r);
Answer Copied(const TIPInfoRec* r);  // null: no record

// The handle's answers, index 0 where it gives none.
Answer Get(const norrith_db* db, uint32_t index);
Answer Lookup(const norrith_db* db, uint32_t numeric);
Answer Search(const norrith_db* db, uint32_t start, const std::string& text, unsigned mode);

// SearchIP's argument for a numeric address: its octets the other way round.
uint32_t Reversed(uint32_t numeric);

// Every edge of every record's range and the addresses beside them, and the
// two ends of the address space.
std::vector<uint32_t> EdgeAddresses(const std::vector<qqwry::WriterRecord>& records);

// The search modes that test a text, with and without each flag.
inline constexpr unsigned kTextModes[] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15};

// A GBK database of `count` records in address order, with repeated and
// distinct texts: GBK characters, ASCII in both cases, empty fields.
std::vector<qqwry::WriterRecord> PlacesRecords(uint32_t count);

// Records in no order, whose ranges overlap, nest and repeat, so that the
// first holder in index order is not the nearest start.
std::vector<qqwry::WriterRecord> OverlappingRecords();

}  // namespace testdb
