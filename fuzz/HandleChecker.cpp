/*
 * Checks the library's handle functions against a reference::Database and aborts through Check on
 * any difference. Open opens each file three ways and swaps the new handles in only for a valid
 * file, closing the old ones after all new opens. Fetch, Lookup, LookupMany, Search and
 * NumbersThatNameNoRecord then compare those handles' answers with the reference held in
 * FReference. Texts a handle hands out are kept with a copy and compared again when CloseAll
 * closes that handle. The UTF-8 form of each reference text is converted once and cached in
 * FUtf8Of until the handles close.
 */
#include "HandleChecker.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "Handle.h"
#include "ReferenceGbk.h"
#include "ReferenceSearch.h"
#include "texts/Utf8Texts.h"
#include "Verdict.h"

using verdict::Check;
using verdict::CheckEqual;

namespace {

// SearchRecord gets this budget. When it returns false, a UTF-8 handle's search count goes
// unchecked, though any record it finds is still compared.
constexpr uint64_t kSearchBudget = 1u << 22;  // as the exports' checker's
// Fetch adds one Region and one Org per call while fewer than six are held. So each handle keeps
// at most six texts, from its first three fetches.
constexpr size_t kKeptPerHandle = 6;

// What a UTF-8 handle may hold for its texts: a small multiple of the file.
size_t Utf8Allowance(size_t fileSize) { return 8 * fileSize + 65536; }

// Whether the file's texts, each converted on its own with no bytes shared,
// would take more than 4 times the file: only then may a UTF-8 open refuse
// the file as too large. Stops counting once past.
bool TextsCouldExceedFourTimes(const reference::Database& db) {
    // A set, so that a text several records point at is counted once.
    std::set<int64_t> starts;
    for (int32_t i = 1; i <= db.Count(); ++i) {
        const reference::Record r = db.Fetch(i);
        starts.insert(r.RegionOffset);
        starts.insert(r.OrgOffset);
    }
    const size_t limit = 4 * db.Bytes().size();
    size_t total = 0;
    for (int64_t start : starts) {
        if (start < 0) continue;
        const size_t from = static_cast<size_t>(start);
        // Each text runs to its 0x00, or to the end of the file when none follows. It costs its
        // UTF-8 length plus one byte for its end.
        const size_t end = db.Bytes().find('\0', from);
        total += reference::GbkToUtf8(db.Bytes().substr(from, end == std::string::npos ? std::string::npos : end - from)).size() + 1;
        // For example, a 1,000-byte file returns true as soon as the running total passes 4,000
        // bytes.
        if (total > limit) return true;
    }
    return false;
}

// A handle's start for SearchRecord's: none below 1, where 0 means the first record.
uint32_t HandleStart(int32_t start) { return start < 1 ? 0 : static_cast<uint32_t>(start); }

}  // namespace

// Closing checks every kept text one last time before the handles go.
THandleChecker::~THandleChecker() { CloseAll(); }

void THandleChecker::CloseAll() {
    for (THandle& handle : FHandles) {
        // CheckKept runs before norrith_close, because the kept pointers are only checked while
        // their handle is open.
        CheckKept(handle);
        norrith_close(handle.Db);
    }
    FHandles.clear();
    // The cached UTF-8 texts belong to the old file, so they are dropped with its handles.
    FReference = nullptr;
    FUtf8Of.clear();
}

void THandleChecker::CheckKept(const THandle& handle) const {
    // Each kept text must still have the length and bytes of the copy taken when it was handed
    // out, even after later calls on the same handle.
    for (const auto& [text, copy] : handle.Kept)
        Check(std::strlen(text) == copy.size() && std::memcmp(text, copy.data(), copy.size()) == 0,
              "a text a handle gave changed before the handle closed");
}

const std::string& THandleChecker::Utf8Of(const std::string& gbk) {
    // try_emplace inserts an empty string only the first time a text is met, so each text is
    // converted once. The returned reference stays valid as more texts are added, because
    // unordered_map does not move its elements.
    auto [place, added] = FUtf8Of.try_emplace(gbk);
    if (added) place->second = reference::GbkToUtf8(gbk);
    return place->second;
}

const std::string& THandleChecker::Expected(const THandle& handle, const std::string& gbk) {
    return handle.Utf8 ? Utf8Of(gbk) : gbk;
}

// norrith_utf8 of a GBK handle's text gives what a UTF-8 handle gives: whole,
// and cut short to the whole characters that fit.
void THandleChecker::CheckConversion(const char* gbk, const std::string& utf8) const {
    // The buffer is filled with 0x5A so that bytes the call must not write can be seen. Here the
    // call gets exactly enough room for the text and its end, and the one extra byte must stay
    // 0x5A.
    std::string out(utf8.size() + 2, '\x5A');
    CheckEqual(norrith_utf8(gbk, out.data(), utf8.size() + 1), utf8.size(), "norrith_utf8's length");
    Check(out.compare(0, utf8.size() + 1, utf8.c_str(), utf8.size() + 1) == 0 && out.back() == '\x5A',
          "norrith_utf8's text");
    // Next the call gets about half the room. It must still return the full length but write only
    // whole characters and a 0x00. For example, for "a中b" (5 bytes) size is 3. fits starts at 2,
    // lands on a continuation byte of 中 and steps back to 1, so "a" and 0x00 are expected.
    const size_t size = utf8.size() / 2 + 1;
    out.assign(size + 1, '\x5A');
    CheckEqual(norrith_utf8(gbk, out.data(), size), utf8.size(), "norrith_utf8's length when cut");
    size_t fits = std::min(size - 1, utf8.size());
    while (fits < utf8.size() && (static_cast<uint8_t>(utf8[fits]) & 0xC0) == 0x80) --fits;
    Check(out.compare(0, fits, utf8, 0, fits) == 0 && out[fits] == '\0' && out[size] == '\x5A',
          "norrith_utf8's text when cut");
}

void THandleChecker::Open(const std::string& path, const std::string& bytes, const reference::Database& candidate) {
    // From the file in GBK, from memory in UTF-8, and a third either way.
    const bool thirdFromFile = bytes.size() % 2 == 1;
    struct TWay {
        bool FromFile;
        unsigned Flags;
    } const ways[] = {{true, NORRITH_GBK}, {false, NORRITH_UTF8}, {thirdFromFile, thirdFromFile ? NORRITH_UTF8 : NORRITH_GBK}};

    std::vector<THandle> opened;
    for (const TWay& way : ways) {
        // The handle starts out pointing at itself, not null, so an open that fails without
        // clearing it is caught.
        norrith_db* db = reinterpret_cast<norrith_db*>(&db);
        char message[512];
        int code;
        if (way.FromFile) {
            code = norrith_open(path.c_str(), way.Flags, &db, message, sizeof message);
        } else {
            // The bytes are copied: the caller's go at once.
            std::string copy = bytes;
            code = norrith_open_memory(copy.data(), copy.size(), way.Flags, &db, message, sizeof message);
            // The copy is overwritten right after the open, so a handle that still pointed into
            // the caller's bytes would give changed texts.
            std::memset(copy.data(), 0x02, copy.size());
        }
        // The message must end within the buffer, whatever the result.
        Check(std::memchr(message, '\0', sizeof message) != nullptr, "an open message without its end");
        if (code != NORRITH_OK) Check(db == nullptr, "a failed open that set a handle");
        // For an invalid file, every way must refuse with NORRITH_INVALID and name where the bytes
        // came from. Nothing is added to opened.
        if (!candidate.Valid()) {
            CheckEqual(code, NORRITH_INVALID, "the open of an invalid file");
            Check(std::strstr(message, way.FromFile ? path.c_str() : "(memory)") != nullptr,
                  "an open refusal that names no file");
            continue;
        }
        // Only a UTF-8 open may refuse a valid file as too large, and only when converting each
        // distinct text separately would pass four times the file's size.
        if (code == NORRITH_TOO_LARGE && way.Flags == NORRITH_UTF8) {
            Check(TextsCouldExceedFourTimes(candidate), "a UTF-8 open refused a file whose texts are small");
            continue;
        }
        CheckEqual(code, NORRITH_OK, "the open of a valid file");
        Check(db != nullptr && message[0] == '\0', "an open that succeeded without a handle or with a message");
        CheckEqual(norrith_count(db), candidate.Count(), "norrith_count");
        // For example, a 10,000-byte file allows a UTF-8 handle 145,536 bytes of converted texts.
        if (way.Flags == NORRITH_UTF8 && db->Utf8)
            Check(db->Utf8->TextBytes() <= Utf8Allowance(bytes.size()), "UTF-8 texts beyond a small multiple of the file");
        opened.push_back({db, way.Flags == NORRITH_UTF8, {}});
    }
    if (!candidate.Valid()) return;  // the handles before stay
    // The old handles close only here, after every new open, so a refused file leaves them open
    // and answering.
    CloseAll();
    FHandles = std::move(opened);
    FReference = &candidate;
    // The file's size picks which handle serves lookups. For example, a 101-byte file with three
    // handles uses handle 50 % 3 = 2.
    FLookupHandle = FHandles.empty() ? 0 : bytes.size() / 2 % FHandles.size();
}

void THandleChecker::CheckRecord(const THandle& handle, const norrith_record& r, int32_t index) {
    const reference::Record expected = FReference->Fetch(index);
    CheckEqual(r.index, index, "a handle's record number");
    CheckEqual(r.first, expected.StartIP, "a handle's first address");
    CheckEqual(r.last, expected.EndIP, "a handle's last address");
    // The null check comes first because the comparisons below read both strings by content.
    Check(r.region && r.org, "a handle's text is null");
    Check(r.region == Expected(handle, expected.Region), "a handle's Region");
    Check(r.org == Expected(handle, expected.Org), "a handle's Org");
}

void THandleChecker::Fetch(int32_t index, const reference::Record& expected) {
    for (THandle& handle : FHandles) {
        norrith_record r;
        Check(norrith_get(handle.Db, static_cast<uint32_t>(index), &r), "norrith_get of a record");
        CheckEqual(r.index, index, "norrith_get's record number");
        CheckEqual(r.first, expected.StartIP, "norrith_get's first address");
        CheckEqual(r.last, expected.EndIP, "norrith_get's last address");
        Check(r.region == Expected(handle, expected.Region), "norrith_get's Region");
        Check(r.org == Expected(handle, expected.Org), "norrith_get's Org");
        // Only a GBK handle gives GBK texts to pass to norrith_utf8. The result must match the
        // reference's UTF-8 of the Region.
        if (!handle.Utf8) CheckConversion(r.region, Utf8Of(expected.Region));
        if (handle.Kept.size() < kKeptPerHandle) {
            handle.Kept.emplace_back(r.region, r.region);
            handle.Kept.emplace_back(r.org, r.org);
        }
    }
}

void THandleChecker::NumbersThatNameNoRecord() {
    if (!FReference) return;
    const auto past = static_cast<uint32_t>(FReference->Count()) + 1;
    for (const THandle& handle : FHandles) {
        norrith_record untouched;
        // The record is filled with 0x5A and compared at the end, because none of the calls below,
        // each expected to fail, may write into it.
        std::memset(&untouched, 0x5A, sizeof untouched);
        norrith_record r = untouched;
        // 0 and one past the count name no record. 0x80000000 and UINT32_MAX are both negative
        // when read as int32_t.
        for (uint32_t index : {0u, past, 0x80000000u, UINT32_MAX})
            Check(!norrith_get(handle.Db, index, &r), "norrith_get of a number that names no record");
        for (uint32_t start : {past, UINT32_MAX})
            CheckEqual(norrith_search(handle.Db, start, "a", NORRITH_SEARCH_REGION | NORRITH_SEARCH_ORG, &r), 0,
                       "a search from past the last record");
        Check(std::memcmp(&r, &untouched, sizeof r) == 0, "a call that found nothing wrote a record");
    }
}

void THandleChecker::Lookup(uint32_t numeric, int32_t index) {
    if (FHandles.empty()) return;
    const THandle& handle = FHandles[FLookupHandle];
    norrith_record r;
    const bool found = norrith_lookup(handle.Db, numeric, &r);
    // The reference gives index 0 for an address no record holds, which must match a lookup that
    // returns false.
    CheckEqual(found ? static_cast<int32_t>(r.index) : 0, index, "norrith_lookup");
    if (found) CheckRecord(handle, r, index);
}

void THandleChecker::LookupMany(const std::vector<uint32_t>& numerics, const std::vector<int32_t>& indexes) {
    if (FHandles.empty()) return;
    const THandle& handle = FHandles[FLookupHandle];
    size_t held = 0;
    for (int32_t index : indexes) held += index != 0;
    // One slot past the addresses is filled with 0x5A and must come back untouched. The returned
    // count must equal the number of addresses some record holds.
    std::vector<norrith_record> out(numerics.size() + 1);
    std::memset(out.data(), 0x5A, out.size() * sizeof out[0]);
    const norrith_record beyond = out.back();
    CheckEqual(static_cast<long long>(norrith_lookup_many(handle.Db, numerics.data(), numerics.size(), out.data())),
               static_cast<long long>(held), "norrith_lookup_many's count");
    Check(std::memcmp(&out.back(), &beyond, sizeof beyond) == 0, "norrith_lookup_many wrote past the last address");
    for (size_t i = 0; i < numerics.size(); ++i) {
        if (indexes[i] != 0) {
            CheckRecord(handle, out[i], indexes[i]);
            continue;
        }
        // A miss must come back zeroed, with Region and Org pointing at empty texts rather than
        // null.
        const norrith_record& miss = out[i];
        Check(miss.index == 0 && miss.first == 0 && miss.last == 0 && miss.region && !*miss.region && miss.org &&
                  !*miss.org,
              "norrith_lookup_many's answer where no record holds the address");
    }
}

// A UTF-8 handle's search for `text` finds what the GBK search for the GBK
// text it stands for finds, and nothing when it stands for none.
void THandleChecker::CheckUtf8Search(const THandle& handle, uint32_t start, const std::string& text, uint8_t mode,
                                     const std::string& gbkPattern, int32_t gbkFound) {
    const auto gbk = reference::Utf8ToGbk(text);
    int32_t expected = 0;
    bool known = true;
    // Text with no GBK form can match no record. When the text converts back to the GBK pattern,
    // the caller's answer is reused. Otherwise the reference searches again and may give up within
    // kSearchBudget.
    if (!gbk) {
        expected = 0;
    } else if (*gbk == gbkPattern) {
        expected = gbkFound;
    } else {
        known = reference::SearchRecord(*FReference, static_cast<int32_t>(start), *gbk, mode, kSearchBudget, expected);
    }
    norrith_record r;
    const uint32_t found = norrith_search(handle.Db, start, text.c_str(), mode, &r);
    if (known) CheckEqual(found, expected, "a UTF-8 handle's search");
    if (found) CheckRecord(handle, r, static_cast<int32_t>(found));
}

void THandleChecker::Search(int32_t start, const std::string& pattern, uint8_t mode, int32_t found) {
    const uint32_t from = HandleStart(start);
    for (const THandle& handle : FHandles) {
        if (handle.Utf8) {
            // The pattern's UTF-8 form, and its bytes taken as UTF-8 as they are.
            CheckUtf8Search(handle, from, reference::GbkToUtf8(pattern), mode, pattern, found);
            // The raw bytes need not be valid UTF-8. They go through the same path, matched
            // through their GBK form when they have one.
            CheckUtf8Search(handle, from, pattern, mode, pattern, found);
            continue;
        }
        norrith_record r;
        const uint32_t got = norrith_search(handle.Db, from, pattern.c_str(), mode, &r);
        CheckEqual(got, found, "a GBK handle's search against SearchRecord");
        if (got) CheckRecord(handle, r, found);
        // mode is only 8 bits wide, so 0x100 sets a bit outside any valid mode, and such a search
        // must find nothing.
        CheckEqual(norrith_search(handle.Db, from, pattern.c_str(), mode | 0x100u, &r), 0, "a search mode with a bit above 8");
    }
}

void THandleChecker::OpenErrors(const std::string& bytes) {
    // A missing path and a directory must both fail with NORRITH_CANNOT_OPEN, the exact message
    // and a null handle.
    for (const char* path : {"/nonexistent-norrith-fuzz/db.dat", "/"}) {
        norrith_db* db = reinterpret_cast<norrith_db*>(&db);
        char message[256];
        CheckEqual(norrith_open(path, NORRITH_UTF8, &db, message, sizeof message), NORRITH_CANNOT_OPEN,
                   "the open of a path that cannot be opened");
        Check(db == nullptr && std::string(message) == std::string("Cannot open file ") + path,
              "the open error's handle or message");
    }
    norrith_db* db = reinterpret_cast<norrith_db*>(&db);
    // Flag value 2 must be refused with NORRITH_BAD_ARGUMENT even when there is no message buffer.
    CheckEqual(norrith_open_memory(bytes.data(), bytes.size(), 2, &db, nullptr, 0), NORRITH_BAD_ARGUMENT,
               "an unknown open flag");
    Check(db == nullptr, "an unknown open flag set a handle");
}
