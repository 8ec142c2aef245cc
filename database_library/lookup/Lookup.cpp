#include "lookup/Lookup.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <queue>
#include <utility>

namespace norrith {
namespace {

bool Holds(uint32_t startIp, uint32_t endIp, uint32_t numeric) { return startIp <= numeric && numeric <= endIp; }

// A record's range, for building the runs.
struct TRange {
    uint32_t Start;
    uint32_t End;
    int32_t Record;
};

// Sorts the `count` ranges at `ranges` by Start, keeping the order of equal
// ones: four passes of a radix sort, each by one byte, through `spare`, room
// for as many. Gives where the sorted ranges are, `ranges` or `spare`.
TRange* SortByStart(TRange* ranges, TRange* spare, size_t count) {
    for (int shift = 0; shift < 32; shift += 8) {
        size_t counts[257] = {};
        for (size_t i = 0; i < count; ++i) ++counts[(ranges[i].Start >> shift & 0xFF) + 1];
        if (counts[(ranges[0].Start >> shift & 0xFF) + 1] == count) continue;  // one value: nothing moves
        for (int digit = 0; digit < 256; ++digit) counts[digit + 1] += counts[digit];
        for (size_t i = 0; i < count; ++i) spare[counts[ranges[i].Start >> shift & 0xFF]++] = ranges[i];
        std::swap(ranges, spare);
    }
    return ranges;
}

}  // namespace

int32_t ScanLookup(const TDatabase& db, uint32_t numeric) {
    const int32_t count = db.RecordCount;
    // The loader checked that the whole index lies in the file, and that every
    // record's EndIP does.
    const uint8_t* entry = EntryAt(db, 1);
    const uint8_t* base = db.Image.Bytes.get();
    for (int32_t i = 1; i <= count; ++i, entry += kEntrySize) {
        const uint32_t startIp = Load32(entry), endIp = Load32(base + Load24(entry + kAddressSize));
        if (startIp <= numeric && numeric <= endIp) return i;
    }
    return 0;
}

// True once prepared; false for the first lookup of a handle, which scans.
bool TLookup::PrepareOnce(const TDatabase& db) {
    if (FPrepared.load(std::memory_order_acquire)) return true;
    if (!FLookedUp.exchange(true, std::memory_order_relaxed)) return false;
    std::call_once(FPreparing, [&] { Prepare(db); });
    return true;
}

int32_t TLookup::Confirm(const TDatabase& db, uint32_t candidate, uint32_t numeric) const {
    if (candidate == 0) return 0;
    const auto record = static_cast<int32_t>(candidate);
    return Holds(StartIpOf(db, record), EndIpOf(db, record), numeric) ? record : 0;
}

int32_t TLookup::Answer(const TDatabase& db, int32_t found, TAnswerSlot& answer) const {
    if (found != 0) answer = FSlotArray ? SlotOf(static_cast<uint32_t>(found)) : ReadAnswerSlot(db, found);
    return found;
}

// For the first lookup, which scans while another thread may already be
// building the slots: its answer comes from the file.
int32_t TLookup::AnswerFromFile(const TDatabase& db, int32_t found, TAnswerSlot& answer) {
    if (found != 0) answer = ReadAnswerSlot(db, found);
    return found;
}

// Find for unordered files, for addresses in a /16 of many records, and
// before the slots are built or without them.
int32_t TLookup::FindOtherwise(const TDatabase& db, uint32_t numeric, TAnswerSlot& answer) {
    if (!FPrepared.load(std::memory_order_acquire) || !FBySlots) return FindSlowly(db, numeric, answer);
    // A thread may come here the moment before the start table is ready,
    // and any thread for an address in a crowded /16 or of a file whose
    // slots are full.
    const uint32_t candidate = FStarts ? FStarts->Find(numeric) : FTable->Find(numeric);
    answer = SlotOf(candidate);
    return HoldsAddress(answer, numeric) ? static_cast<int32_t>(candidate) : 0;
}

// What Find does until the table and the slots are built, or without them.
int32_t TLookup::FindSlowly(const TDatabase& db, uint32_t numeric, TAnswerSlot& answer) {
    if (!PrepareOnce(db)) return AnswerFromFile(db, ScanLookup(db, numeric), answer);
    if (FBySlots) return Find(db, numeric, answer);
    return Answer(db, FindIndex(db, numeric), answer);
}

// Once prepared, by whatever was built.
int32_t TLookup::FindIndex(const TDatabase& db, uint32_t numeric) const {
    if (FStarts) return Confirm(db, FStarts->Find(numeric), numeric);
    if (FTable) return Confirm(db, FTable->Find(numeric), numeric);
    if (FOrdered) return Bisect(db, numeric);
    return FRunsBuilt ? FindRun(db, numeric) : ScanLookup(db, numeric);
}

void TLookup::FindMany(const TDatabase& db, const uint32_t* numerics, size_t count, int32_t* found,
                       TAnswerSlot* answers) {
    if (count == 0) return;
    size_t i = 0;
    if (!PrepareOnce(db)) {
        found[0] = AnswerFromFile(db, ScanLookup(db, numerics[0]), answers[0]);
        i = 1;
    }
    if (!FBySlots) {
        for (; i < count; ++i) found[i] = Answer(db, FindIndex(db, numerics[i]), answers[i]);
        return;
    }
    if (FindEachReady(numerics + i, count - i, [&](size_t k, uint32_t record, const TAnswerSlot& slot) {
            found[i + k] = static_cast<int32_t>(record);
            answers[i + k] = slot;
        }))
        return;
    // In stages, each over the whole batch, so that the reads of a stage
    // overlap: the candidates from the table; their slots; then each
    // candidate confirmed by its range from what is now in cache.
    static_assert(sizeof(int32_t) == sizeof(uint32_t));
    auto* candidates = reinterpret_cast<uint32_t*>(found);
    FTable->FindMany(numerics + i, count - i, candidates + i);
    const TAnswerSlot* const slots = FSlotArray;  // packed only beside a start table
    for (size_t k = i; k < count; ++k) Prefetch(slots + candidates[k]);
    for (size_t k = i; k < count; ++k) {
        const uint32_t candidate = candidates[k];
        answers[k] = slots[candidate];
        found[k] = HoldsAddress(answers[k], numerics[k]) ? static_cast<int32_t>(candidate) : 0;
    }
}

// On the second lookup in a database: whether every range is well formed and
// lies above the one before it, and if so the prefix bounds; if not, the
// runs; then, for a file of kTableMinRecords or more, the table. Kept out of
// the load, which then reads only the index.
void TLookup::Prepare(const TDatabase& db) {
    // At most one prefix per record.
    const int prefixBits = std::clamp(static_cast<int>(std::bit_width(static_cast<uint32_t>(db.RecordCount))) - 1, 1, 16);
    const uint32_t prefixes = 1u << prefixBits;
    FPrefixShift = 32 - prefixBits;
    const int32_t count = db.RecordCount;
    // Without the memory for them, answers are read from the file as before.
    // A 32-bit process cannot hold the slots of the largest files.
    // A file too small for the table is answered from the file, with no slots either.
    const bool tableWanted = count >= TableMinRecords.load(std::memory_order_relaxed);
    const bool slotsFit = tableWanted && static_cast<size_t>(count) < (SIZE_MAX - alignof(TAnswerSlot)) / sizeof(TAnswerSlot);
    const size_t slotBytes = slotsFit ? sizeof(TAnswerSlot) * (static_cast<size_t>(count) + 1) : 0;
    if (slotsFit) FSlots = AllocateBlock(slotBytes + alignof(TAnswerSlot), false);
    if (FSlots) {
        void* at = FSlots.get();
        size_t room = slotBytes + alignof(TAnswerSlot);
        FSlotArray = static_cast<TAnswerSlot*>(std::align(alignof(TAnswerSlot), slotBytes, at, room));
    }
    // Kept if the file turns out ordered.
    if (tableWanted) FStarts = TStartTable::Allocate(count);
    TStartTable* const starts = FStarts.get();
    // Packed where the start table can keep them, at the front of the room
    // of the full slots, which they take again if the file is not ordered:
    // the rest is never touched, and so never backed by memory.
    const int32_t packedLimit = std::min(PackedImageLimit.load(std::memory_order_relaxed), kPackedImageLimit);
    if (FSlotArray && starts && db.Image.Size < packedLimit) FPackedArray = reinterpret_cast<TPackedSlot*>(FSlotArray);
    TAnswerSlot* const slots = FPackedArray ? nullptr : FSlotArray;
    TPackedSlot* const packed = FPackedArray;
    // The prefix bounds serve only an ordered file without a start table:
    // with one, either it answers or the file is unordered and neither stays.
    if (!starts) FPrefixBounds.assign(prefixes + 1, 0);
    int32_t* const bounds = FPrefixBounds.data();
    const auto none = static_cast<uint32_t>(db.Image.Size);
    if (slots) slots[0] = {1, 0, none, none};
    // Above its Last whatever low half the start table gives it.
    if (packed) packed[0] = PackSlot({0xFFFF0000u, 0, none, none});
    // The loader checked that the whole index lies in the file.
    const uint8_t* entry = EntryAt(db, 1);
    const int shift = FPrefixShift;
    uint32_t nextPrefix = 0;
    uint64_t above = 0;  // the first address above the ranges so far
    bool ordered = true;
    for (int32_t i = 0; i < count; ++i, entry += kEntrySize) {
        const uint32_t startIp = Load32(entry);
        const uint32_t recordOffset = Load24(entry + kAddressSize);
        const uint32_t endIp = EndIpAt(db, recordOffset);
        if (packed)
            packed[i + 1] = PackSlot(MakeAnswerSlot(db, startIp, endIp, recordOffset));
        else if (slots)
            slots[i + 1] = MakeAnswerSlot(db, startIp, endIp, recordOffset);
        if (starts)
            starts->Add(startIp);
        else
            for (const uint32_t prefix = startIp >> shift; nextPrefix <= prefix; ++nextPrefix) bounds[nextPrefix] = i;
        ordered &= (startIp <= endIp) & (startIp >= above);
        above = uint64_t{endIp} + 1;
    }
    if (!starts)
        while (nextPrefix <= prefixes) bounds[nextPrefix++] = count;
    FOrdered = ordered;
    if (ordered && starts)
        starts->Finish();
    else
        FStarts = nullptr;
    if (packed && !FStarts) WidenSlots(db);
    if (!ordered) {
        FPrefixBounds = {};
        FRunsBuilt = BuildRunOwners(db);
    }
    if ((ordered || FRunsBuilt) && tableWanted && !FStarts) BuildTable(db);
    FBySlots = (FTable || FStarts) && FSlotArray;
    if (FBySlots && FStarts) FReadyStarts.store(FStarts.get(), std::memory_order_release);
    if (FBySlots && FPackedArray) FReadyPacked.store(FPackedArray, std::memory_order_release);
    FPrepared.store(true, std::memory_order_release);
}

// The packed slots as full ones, in place, for a file that kept no start
// table: from the last, as each full slot reaches only over packed ones of
// its own number or above.
void TLookup::WidenSlots(const TDatabase& db) {
    for (int32_t i = db.RecordCount; i >= 0; --i) {
        TPackedSlot packed;
        std::memcpy(&packed, FPackedArray + i, sizeof packed);
        TAnswerSlot slot = ExpandSlot(packed, 0);
        slot.First = i == 0 ? 1 : StartIpOf(db, i);
        std::memcpy(FSlotArray + i, &slot, sizeof slot);
    }
    FPackedArray = nullptr;
}

// The candidates of every address as runs: for an ordered file each record
// from its start, for another each run of the first record holding it. A
// run may begin early, in a gap before it; the candidate's range decides.
// Without the memory for it, lookups bisect as before.
void TLookup::BuildTable(const TDatabase& db) {
    const size_t runs = FOrdered ? static_cast<size_t>(db.RecordCount) : FRunOwners.size();
    std::vector<uint32_t> starts, owners;
    starts.reserve(runs + 1);
    owners.reserve(runs + 1);
    for (size_t r = 0; r < runs; ++r) {
        const uint64_t start = FOrdered ? StartIpOf(db, static_cast<int32_t>(r + 1)) : RunStart(db, r);
        const auto owner = static_cast<uint32_t>(FOrdered ? static_cast<int32_t>(r + 1) : FRunOwners[r]);
        if (starts.empty() && start != 0) {
            starts.push_back(0);
            owners.push_back(0);
        }
        if (start > UINT32_MAX || (!starts.empty() && start <= starts.back())) return;  // never for a sound file; lookups bisect
        starts.push_back(static_cast<uint32_t>(start));
        owners.push_back(owner);
    }
    FTable = TAddressTable::Build(starts.data(), owners.data(), starts.size());
    if (FTable) {
        // The table answers alone; what the bisection needed goes.
        FPrefixBounds = {};
        FRunOwners = {};
    }
}

// For an unordered file: the runs of addresses that one record answers, the
// first in index order that holds them, in address order. A sweep up the
// addresses with the records holding the current one, first in index order
// on top. False when there would be more runs than records, which only
// ranges nested in later ones can cause.
bool TLookup::BuildRunOwners(const TDatabase& db) {
    const int32_t count = db.RecordCount;
    // Every record that holds an address, read in index order, then put in
    // address order. Scratch as fresh as the image, and as costly to touch.
    const auto scratch = AllocateBlock(2 * sizeof(TRange) * static_cast<size_t>(count), false);
    if (!scratch) return false;
    auto* const all = reinterpret_cast<TRange*>(scratch.get());
    size_t holders = 0;
    for (int32_t i = 1; i <= count; ++i) {
        const TRange r = {StartIpOf(db, i), EndIpOf(db, i), i};
        if (r.Start <= r.End) all[holders++] = r;
    }
    const TRange* const ranges = holders ? SortByStart(all, all + count, holders) : all;
    // record << 32 | EndIP: the smallest is the first record in index order.
    std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> holding;
    std::vector<int32_t> owners;
    owners.reserve(static_cast<size_t>(count));
    constexpr uint64_t kBeyond = uint64_t{1} << 32;  // past the last address
    uint64_t at = 0;
    size_t next = 0;
    for (;;) {
        while (!holding.empty() && (holding.top() & 0xFFFFFFFFu) < at) holding.pop();
        if (!holding.empty()) {
            const auto owner = static_cast<int32_t>(holding.top() >> 32);
            if (owners.empty() || owners.back() != owner) {
                if (owners.size() == static_cast<size_t>(count)) return false;
                owners.push_back(owner);
            }
        }
        const uint64_t nextStart = next < holders ? ranges[next].Start : kBeyond;
        const uint64_t nextEnd = holding.empty() ? kBeyond : (holding.top() & 0xFFFFFFFFu) + 1;
        if (nextStart == kBeyond && nextEnd == kBeyond) break;
        if (nextEnd < nextStart) {
            at = nextEnd;  // the owner ends: whichever holds the next address takes over
            continue;
        }
        at = nextStart;
        for (; next < holders && ranges[next].Start == at; ++next)
            holding.push(uint64_t{static_cast<uint32_t>(ranges[next].Record)} << 32 | ranges[next].End);
    }
    owners.shrink_to_fit();
    FRunOwners = std::move(owners);
    return true;
}

// Ranges are ascending and disjoint: the only candidate is the last record
// starting at or below the address.
int32_t TLookup::Bisect(const TDatabase& db, uint32_t numeric) const {
    const uint32_t prefix = numeric >> FPrefixShift;
    int32_t low = std::max(FPrefixBounds[prefix], 1);
    int32_t high = FPrefixBounds[prefix + 1];
    if (high < low || StartIpOf(db, low) > numeric) return 0;
    while (low < high) {  // invariant: StartIP(low) <= numeric
        const int32_t middle = low + (high - low + 1) / 2;
        if (StartIpOf(db, middle) <= numeric)
            low = middle;
        else
            high = middle - 1;
    }
    return Holds(StartIpOf(db, low), EndIpOf(db, low), numeric) ? low : 0;
}

// Where run `run` begins, or a place in the gap before it where none holds
// an address. An owner that comes before the previous one in index order
// took over where its range begins; one that comes after took over where the
// previous one's ends.
uint64_t TLookup::RunStart(const TDatabase& db, size_t run) const {
    const int32_t owner = FRunOwners[run];
    if (run == 0 || owner < FRunOwners[run - 1]) return StartIpOf(db, owner);
    return uint64_t{EndIpOf(db, FRunOwners[run - 1])} + 1;
}

// The owner of the last run beginning at or below the address holds it, if
// any record does.
int32_t TLookup::FindRun(const TDatabase& db, uint32_t numeric) const {
    if (FRunOwners.empty() || RunStart(db, 0) > numeric) return 0;
    size_t low = 0, high = FRunOwners.size();  // invariant: run `low` begins at or below the address, run `high` above
    while (high - low > 1) {
        const size_t middle = low + (high - low) / 2;
        if (RunStart(db, middle) <= numeric)
            low = middle;
        else
            high = middle;
    }
    const int32_t owner = FRunOwners[low];
    return Holds(StartIpOf(db, owner), EndIpOf(db, owner), numeric) ? owner : 0;
}

}  // namespace norrith
