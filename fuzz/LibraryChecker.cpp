/*
 * Each method calls the library's exports, works out the same answer with reference::Database and
 * the reference search, and aborts through verdict on any mismatch. It then hands the call and its
 * expected answer to FHandles so the handles are checked alongside. Load replaces FLoaded only
 * when the library accepted the file; otherwise it keeps the previous database as the expected
 * state. Across calls the checker tracks three things: the one record pointer results must equal
 * (FShared), the texts that record must hold (FRegion, FOrg, set by each fetch that reads texts),
 * and the image base from which text offsets are measured.
 */
#include "LibraryChecker.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <numeric>
#include <vector>
#include <unistd.h>

#include "NorrithLoadError.h"
#include "ReferenceSearch.h"
#include "Verdict.h"

namespace {

// Enough for every search on a file of the fuzzer's input size; past it the
// reference stops and only the record found is checked.
constexpr uint64_t kSearchBudget = 1u << 22;

using verdict::Check;
using verdict::CheckEqual;

// Reverses the byte order, so 0x01020304 becomes 0x04030201; SearchIP receives the number in this
// order while the reference works on the plain value.
uint32_t ToArgument(uint32_t numeric) {
    return numeric >> 24 | (numeric >> 8 & 0xFF00u) | (numeric << 8 & 0xFF0000u) | numeric << 24;
}

// Loops because write may store fewer bytes than asked; a zero or negative return aborts rather
// than spinning.
void WriteFile(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(fd >= 0, "cannot create the fuzz file");
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        Check(n > 0, "cannot write the fuzz file");
        done += static_cast<size_t>(n);
    }
    close(fd);
}

}  // namespace

TLibraryChecker::TLibraryChecker(std::string filePath) : FPath(std::move(filePath)) {}

void TLibraryChecker::Load(const std::string& bytes) {
    WriteFile(FPath, bytes);
    // Built from the same bytes before the library loads, so its Valid() says whether LoadQQWry
    // must succeed.
    auto candidate = std::make_unique<reference::Database>(bytes);
    bool loaded = false;
    // A file that could be written must never raise the load error; only paths that cannot be
    // opened may.
    try {
        loaded = LoadQQWry(FPath.c_str());
    } catch (const ENorrithLoadError& e) {
        std::fprintf(stderr, "norrith_fuzz: a readable file raised: %s\n", e.what());
        std::abort();
    }
    CheckEqual(loaded, candidate->Valid(), "LoadQQWry result");
    // The handles open the file while it still exists, before the unlink below.
    FHandles.Open(FPath, bytes, *candidate);
    unlink(FPath.c_str());  // the library holds its own copy; libFuzzer's exit runs no clean-up
    // Opening the file drops the texts handed out so far.
    FRegion.clear();
    FOrg.clear();
    // A rejected file keeps the previous database as the expected one, so GetIPCount must still
    // report its count; an accepted one starts a new image, so the image base is learnt again.
    if (loaded) {
        FLoaded = std::move(candidate);
        FImageBase = nullptr;
    }
    CheckEqual(GetIPCount(), FLoaded ? FLoaded->Count() : 0, "GetIPCount after a load");
    // A count the file cannot hold would make every later walk slow: the
    // index must fit in the file.
    if (FLoaded) Check(static_cast<uint64_t>(FLoaded->Count()) * 7 <= FLoaded->Bytes().size(), "count beyond the file");
}

// The first record pointer seen becomes FShared and is never reset, so results across all loads
// must be that same pointer.
void TLibraryChecker::CheckShared(const TIPInfoRec* r) {
    if (!FShared) FShared = r;
    Check(r == FShared, "a result that is not the one shared record");
}

// Texts are handed out in place: a text found at file offset o must be the
// image's start plus o, and the image's start is the same for every text.
void TLibraryChecker::CheckText(const char* text, int64_t offset, const std::string& expected, const char* what) {
    Check(text != nullptr, what);
    Check(std::strlen(text) == expected.size() && std::memcmp(text, expected.data(), expected.size()) == 0, what);
    // An offset of -1 marks an empty text with no place in the file, so only its contents are
    // checked.
    if (offset < 0) return;
    // The first placed text fixes the base: a text at offset 100 found at address A gives base
    // A-100, and a later text at offset 120 must then be at A+20.
    if (!FImageBase) FImageBase = text - offset;
    Check(text == FImageBase + offset, "a text not at its place in the image");
}

void TLibraryChecker::CheckRecord(const TIPInfoRec* r, int32_t index, const reference::Record& expected) {
    Check(r != nullptr, "no record where one exists");
    CheckShared(r);
    CheckEqual(r->Index, index, "Index");
    CheckEqual(r->StartIP, expected.StartIP, "StartIP");
    CheckEqual(r->EndIP, expected.EndIP, "EndIP");
}

// Compares against the texts of the last fetch that read texts; after a Load with none yet,
// FRegion and FOrg are empty, so the record must hold empty texts.
void TLibraryChecker::CheckTextsUnchanged(const TIPInfoRec* r) {
    Check(r->Region && std::string(r->Region) == FRegion, "Region changed by a call that reads no texts");
    Check(r->Org && std::string(r->Org) == FOrg, "Org changed by a call that reads no texts");
}

void TLibraryChecker::ExpectTexts(const reference::Record& record) {
    FRegion = record.Region;
    FOrg = record.Org;
}

void TLibraryChecker::FetchAll(fuzzinput::Control& control) {
    // Zero, negatives, the int32 extremes and one past the count name no record; with nothing
    // loaded the count is 0, so index 1 is tried here too.
    for (int32_t index : {0, -1, INT32_MIN, INT32_MAX, GetIPCount() + 1})
        Check(GetIPInfoRec(index, control.Byte()) == nullptr, "a record for a number that names none");
    if (!FLoaded) {
        Check(GetIPInfoRec(1, 0) == nullptr, "a record with no database loaded");
        return;
    }
    const auto n = static_cast<uint32_t>(FLoaded->Count());
    // The odd stride is raised until coprime with n, so (first + k*stride) mod n runs through
    // every residue once: for n = 6, first = 2 and a drawn stride of 3, the loop raises it to 5
    // and the indexes come out 3, 2, 1, 6, 5, 4.
    const uint32_t first = control.Below(n);
    uint32_t stride = control.Below(n) | 1;
    while (std::gcd(stride, n) != 1) ++stride;
    for (uint32_t k = 0; k < n; ++k) {
        // The 64-bit product keeps k*stride from wrapping before the modulo.
        const auto index = static_cast<int32_t>((first + static_cast<uint64_t>(k) * stride) % n + 1);
        const reference::Record expected = FLoaded->Fetch(index);
        const bool quick = control.Bit();
        // A quick fetch passes a flag byte forced nonzero by |1 and must leave the texts
        // untouched; a full fetch passes 0 and must place both texts in the image, which then
        // become the expected texts.
        const TIPInfoRec* r = GetIPInfoRec(index, quick ? static_cast<uint8_t>(control.Byte() | 1) : 0);
        CheckRecord(r, index, expected);
        FHandles.Fetch(index, expected);
        if (quick) {
            CheckTextsUnchanged(r);
        } else {
            CheckText(r->Region, expected.RegionOffset, expected.Region, "Region");
            CheckText(r->Org, expected.OrgOffset, expected.Org, "Org");
            ExpectTexts(expected);
        }
    }
    // After the walk, a quick fetch of record 1 must still show the texts of the last full fetch.
    const TIPInfoRec* r = GetIPInfoRec(1, 1);
    CheckTextsUnchanged(r);
    FHandles.NumbersThatNameNoRecord();
}

void TLibraryChecker::Lookups(fuzzinput::Control& control) {
    const int count = 1 + control.Byte() % 8;
    std::vector<uint32_t> numerics;
    std::vector<int32_t> indexes;
    for (int i = 0; i < count; ++i) {
        uint32_t numeric = control.U32();
        // With a database, half the draws take a record's bounds or the values just outside them;
        // StartIP-1 and EndIP+1 wrap at 0 and 0xFFFFFFFF.
        if (FLoaded && control.Bit()) {
            // Near the edges of a record's range, where a bisection goes wrong.
            const reference::Record r = FLoaded->Fetch(static_cast<int32_t>(control.Below(static_cast<uint32_t>(FLoaded->Count())) + 1));
            const uint32_t edges[] = {r.StartIP, r.EndIP, r.StartIP - 1, r.EndIP + 1};
            numeric = edges[control.Byte() % 4];
        }
        const TIPInfoRec* r = SearchIP(ToArgument(numeric));
        // Overlapping ranges resolve to the lowest index holding the number; with no database the
        // answer must be none.
        const int32_t expected = FLoaded ? FLoaded->FirstHolding(numeric) : 0;
        CheckEqual(r ? r->Index : 0, expected, "SearchIP");
        FHandles.Lookup(numeric, expected);
        numerics.push_back(numeric);
        indexes.push_back(expected);
        if (!r) continue;
        const reference::Record record = FLoaded->Fetch(expected);
        CheckRecord(r, expected, record);
        CheckText(r->Region, record.RegionOffset, record.Region, "Region of SearchIP");
        CheckText(r->Org, record.OrgOffset, record.Org, "Org of SearchIP");
        ExpectTexts(record);
    }
    // The whole batch goes to the handles with the expected index of each number, 0 for misses.
    FHandles.LookupMany(numerics, indexes);
}

std::string TLibraryChecker::Pattern(fuzzinput::Control& control) {
    const int kind = control.Byte() % 4;
    // Kind 0, or any kind with nothing loaded, gives up to six arbitrary bytes, cut at the first
    // zero byte since the pattern is passed on as a C string.
    if (kind == 0 || !FLoaded) {
        std::string pattern;
        for (int length = control.Byte() % 7; length > 0; --length) {
            const char c = static_cast<char>(control.Byte());
            if (c == '\0') break;
            pattern += c;
        }
        return pattern;
    }
    // Part or all of a text the file holds, so that searches also hit.
    const reference::Record r = FLoaded->Fetch(static_cast<int32_t>(control.Below(static_cast<uint32_t>(FLoaded->Count())) + 1));
    std::string text = control.Bit() ? r.Region : r.Org;
    // Kinds 1 and 3 take a piece of the text, kind 2 the whole of it.
    if (kind != 2) {
        const size_t from = control.Below(static_cast<uint32_t>(text.size() + 1));
        text = text.substr(from, control.Below(static_cast<uint32_t>(text.size() - from + 1)));
    }
    // Kind 3 flips the case of ASCII letters, including a trail byte of a two-byte character, so
    // 0xB0 0x61 becomes 0xB0 0x41, a different character.
    if (kind == 3)
        for (char& c : text)
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) c = static_cast<char>(c ^ 0x20);
    return text;
}

void TLibraryChecker::Searches(fuzzinput::Control& control) {
    // Each mode whose low two bits name at least one field, with and without 4 and 8; the raw byte
    // otherwise also reaches modes the reference answers with 0.
    static const uint8_t kModes[] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15};
    const int count = 1 + control.Byte() % 6;
    for (int i = 0; i < count; ++i) {
        const std::string pattern = Pattern(control);
        const uint8_t mode = control.Bit() ? kModes[control.Byte() % 12] : control.Byte();
        const int32_t n = FLoaded ? FLoaded->Count() : 0;
        int32_t start = 1;
        switch (control.Byte() % 8) {
        case 0: start = 1; break;
        case 1: start = static_cast<int32_t>(control.Below(static_cast<uint32_t>(n) + 5)) - 2; break;
        case 2: start = INT32_MIN; break;
        case 3: start = INT32_MAX; break;
        case 4: start = n; break;
        case 5: start = n + 1; break;
        default: start = n > 0 ? static_cast<int32_t>(control.Below(static_cast<uint32_t>(n))) + 1 : 1; break;
        }

        const TIPInfoRec* r = SearchRecord(start, pattern.c_str(), mode);
        FHandles.Search(start, pattern, mode, r ? r->Index : 0);
        int32_t expected = 0;
        // expected stays 0 when nothing is loaded; complete is false only when the reference ran
        // past kSearchBudget.
        const bool complete = FLoaded && reference::SearchRecord(*FLoaded, start, pattern, mode, kSearchBudget, expected);
        if (complete || !FLoaded) {
            CheckEqual(r ? r->Index : 0, expected, "SearchRecord");
        } else if (r) {
            // The reference gave up: at least the record found must lie in
            // the range searched and match.
            int32_t again = 0;
            // Searching again from the found index with no budget returns that index only if that
            // record itself matches, and it must not lie before start.
            Check(r->Index >= start &&
                      reference::SearchRecord(*FLoaded, r->Index, pattern, mode, UINT64_MAX, again) && again == r->Index,
                  "SearchRecord found a record that does not match");
        }
        if (r) {
            const reference::Record record = FLoaded->Fetch(r->Index);
            CheckRecord(r, r->Index, record);
            CheckText(r->Region, record.RegionOffset, record.Region, "Region of SearchRecord");
            CheckText(r->Org, record.OrgOffset, record.Org, "Org of SearchRecord");
            ExpectTexts(record);
        } else if (FLoaded && !pattern.empty() && start <= n) {
            // A search that finds nothing has fetched every record up to the last, with texts.
            ExpectTexts(FLoaded->Fetch(n));
        }
        // Whatever the search did, a quick fetch afterwards must show the texts just expected.
        if (FLoaded) CheckTextsUnchanged(GetIPInfoRec(1, 1));
    }
    Check(SearchRecord(1, nullptr, smRegion) == nullptr, "a search for no text");
}

void TLibraryChecker::OpenErrors() {
    // A missing folder and a directory both fail to open; each must raise CannotOpen with the
    // exact message and leave the loaded count as it was.
    for (const char* path : {"/nonexistent-norrith-fuzz/db.dat", "/"}) {
        bool raised = false;
        try {
            LoadQQWry(path);
        } catch (const ENorrithLoadError& e) {
            raised = e.kind() == ENorrithLoadError::Kind::CannotOpen &&
                     std::string(e.what()) == std::string("Cannot open file ") + path;
        }
        Check(raised, "a path that cannot be opened did not raise the open error");
        CheckEqual(GetIPCount(), FLoaded ? FLoaded->Count() : 0, "GetIPCount after an open error");
    }
    // The handles get the bytes of the database still loaded, or an empty string when none is.
    FHandles.OpenErrors(FLoaded ? FLoaded->Bytes() : std::string());
}
