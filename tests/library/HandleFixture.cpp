/*
 * Opens databases from a path or from bytes, checks that the opening succeeded and wraps the
 * result in a Handle. It copies the library's records into Answer values that gtest can compare
 * and print, and wraps get, lookup and search so that a miss gives an empty Answer. It also builds
 * record sets and lists of edge addresses to feed to qqwry::BuildDatabase and to lookups.
 */
#include "HandleFixture.h"

#include <algorithm>

namespace testdb {

namespace {

// A failed open counts as a test failure, carrying the library's message, and gives an empty
// Handle even if db was set, so callers only need to test the Handle.
Handle Opened(int code, norrith_db* db, const char* message) {
    EXPECT_EQ(code, NORRITH_OK) << message;
    EXPECT_NE(db, nullptr);
    return Handle(code == NORRITH_OK ? db : nullptr);
}

}  // namespace

Handle OpenPath(const std::string& path, unsigned flags) {
    norrith_db* db = nullptr;
    char message[512];
    const int code = norrith_open(path.c_str(), flags, &db, message, sizeof message);
    return Opened(code, db, message);
}

Handle OpenBytes(const std::string& bytes, unsigned flags) {
    norrith_db* db = nullptr;
    char message[512];
    const int code = norrith_open_memory(bytes.data(), bytes.size(), flags, &db, message, sizeof message);
    return Opened(code, db, message);
}

// gtest uses this to print an Answer in failure messages, with the addresses in hex.
void PrintTo(const Answer& answer, std::ostream* out) {
    *out << "{" << answer.Index << ", " << std::hex << answer.First << "-" << answer.Last << std::dec << ", \""
         << answer.Region << "\", \"" << answer.Org << "\"}";
}

Answer Copied(const norrith_record& r) {
    // Null texts become "(null)", so that an absent text compares unequal to an empty one.
    return {r.index, r.first, r.last, r.region ? r.region : "(null)", r.org ? r.org : "(null)"};
}

Answer Copied(const TIPInfoRec* r) {
    // A null record gives the same empty Answer that a miss gives from Get, Lookup and Search.
    if (!r) return {};
    return {static_cast<uint32_t>(r->Index), r->StartIP, r->EndIP, r->Region, r->Org};
}

Answer Get(const norrith_db* db, uint32_t index) {
    norrith_record r{};
    return norrith_get(db, index, &r) ? Copied(r) : Answer{};
}

Answer Lookup(const norrith_db* db, uint32_t numeric) {
    norrith_record r{};
    return norrith_lookup(db, numeric, &r) ? Copied(r) : Answer{};
}

Answer Search(const norrith_db* db, uint32_t start, const std::string& text, unsigned mode) {
    norrith_record r{};
    const uint32_t found = norrith_search(db, start, text.c_str(), mode, &r);
    if (found == 0) return {};
    // The number returned must also be the index of the record filled in, or the Answer would
    // describe a different record.
    EXPECT_EQ(found, r.index) << "the number returned is not the record filled in";
    return Copied(r);
}

uint32_t Reversed(uint32_t numeric) {
    // Swaps the byte order: 0x04030201 becomes 0x01020304.
    return numeric >> 24 | (numeric >> 8 & 0xFF00u) | (numeric << 8 & 0xFF0000u) | numeric << 24;
}

std::vector<uint32_t> EdgeAddresses(const std::vector<qqwry::WriterRecord>& records) {
    // The ends of the address space, then the address before each record, its first address, its
    // middle, its last address and the one after. These wrap at 0 and at UINT32_MAX.
    std::vector<uint32_t> addresses = {0, 1, UINT32_MAX - 1, UINT32_MAX};
    for (const qqwry::WriterRecord& r : records)
        for (uint32_t a : {r.StartIP - 1, r.StartIP, r.StartIP + (r.EndIP - r.StartIP) / 2, r.EndIP, r.EndIP + 1})
            addresses.push_back(a);
    return addresses;
}

std::vector<qqwry::WriterRecord> PlacesRecords(uint32_t count) {
    // GBK: Beijing, Shanghai, Guangdong; telecom, unicom, mobile; and a
    // character whose second byte is the letter 'a' (0xB0 0x61).
    const std::string regions[] = {"\xB1\xB1\xBE\xA9", "\xC9\xCF\xBA\xA3\xCA\xD0", "\xB9\xE3\xB6\xAB\xCA\xA1",
                                   "Example Region", "x\xB0\x61y", ""};
    const std::string orgs[] = {"\xB5\xE7\xD0\xC5", "\xC1\xAA\xCD\xA8", "\xD2\xC6\xB6\xAF", "EXAMPLE.NET",
                                "example.net", ""};
    std::vector<qqwry::WriterRecord> records;
    // Taking the max with 1 guards against a count of 0. With a count of 60, step is 4294967295 /
    // 60 = 71582788, so record i starts at i * 71582788.
    const uint32_t step = UINT32_MAX / std::max(count, 1u);
    for (uint32_t i = 0; i < count; ++i) {
        // Every 7th range leaves a gap after it; each 11th Org is its own.
        const uint32_t first = i * step, last = first + step - 1 - (i % 7 == 0 ? step / 2 : 0);
        std::string org = orgs[i % 6];
        // Record 11's Org, orgs[5], which is empty, becomes " 11".
        if (i % 11 == 0) org.append(" ").append(std::to_string(i));
        records.push_back({first, i + 1 == count ? UINT32_MAX : last, regions[i % 6], org});
    }
    return records;
}

std::vector<qqwry::WriterRecord> OverlappingRecords() {
    // The records are unsorted and overlap. They include a repeated range 10 to 20, a single
    // address, one whose end is below its start, and one covering every address.
    const uint32_t top = UINT32_MAX;
    return {
        {500, 510, "\xB1\xB1\xBE\xA9", "a"},  {10, 20, "b", "\xB5\xE7\xD0\xC5"},
        {0, 100, "c", "c"},                   {top - 5, top, "d", "D"},
        {15, 15, "e", ""},                    {10, 20, "f", "F"},
        {9, 5, "held by nothing", ""},        {0, top, "everything", "\xC1\xAA\xCD\xA8"},
        {200, 300, "g", "\xB0\x61"},          {250, 260, "h", "H"},
    };
}

}  // namespace testdb
