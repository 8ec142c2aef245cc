// Which record holds an address: the first in index order whose range
// holds it, on every file, ordered or not.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "lookup/AddressTable.h"
#include "lookup/AnswerSlot.h"
#include "lookup/PackedSlot.h"
#include "lookup/StartTable.h"
#include "image/Database.h"

namespace norrith {

class TLookup {
public:
    // A file of fewer records answers as fast by bisecting its index or its
    // runs, which cost nothing to build, as through a table, whose top level
    // alone holds 65,536 entries whatever the file: only larger files build
    // one. Read when a handle prepares; the fuzz target lowers it for some
    // inputs, so that small files reach the table too.
    static constexpr int32_t kTableMinRecords = 256;
    static inline std::atomic<int32_t> TableMinRecords{kTableMinRecords};

    // Files whose image is smaller than this, and than kPackedImageLimit,
    // keep packed slots where they have a start table. Read when a handle
    // prepares; the tests and the fuzz target lower it to reach the full
    // slots on small files.
    static inline std::atomic<int32_t> PackedImageLimit{kPackedImageLimit};

    // The number of the first record in index order whose range holds
    // `numeric` (first octet most significant), or 0; for a record, its
    // answer in `answer`. Safe from any thread.
    int32_t Find(const TDatabase& db, uint32_t numeric, TAnswerSlot& answer) {
        uint32_t candidate;
        if (FindCandidate(numeric, candidate, answer))
            return HoldsAddress(answer, numeric) ? static_cast<int32_t>(candidate) : 0;
        return FindOtherwise(db, numeric, answer);
    }

    // Once an ordered file's lookups are ready with packed slots, the number
    // of the only record that can hold `numeric` and its slot, whose range
    // says whether it does (record 0 holds no address). False before, for
    // other files and for the few addresses in a /16 of many records: then
    // Find. Meant to be inlined into the caller. One form only, so that the
    // caller's code keeps few values at hand: the full slots of the largest
    // files, whose every lookup waits on memory far longer than a call, are
    // read through Find.
    bool FindCandidate(uint32_t numeric, uint32_t& candidate, TAnswerSlot& answer) const {
        // One pointer says so, so that the lookups of most files test
        // nothing else.
        const TPackedSlot* const packed = FReadyPacked.load(std::memory_order_acquire);
        if (!packed) return false;
        const TPackedSlots slots{packed};
        const TStartTable& starts = *FStarts;
        const auto fetch = [&](uint32_t below, uint32_t last) { slots.FetchAmong(below, last); };
        if (!starts.FindAmongFew(numeric, fetch, candidate)) return false;
        answer = slots.Read(starts, candidate);
        return true;
    }

    // Once an ordered file's lookups are ready, whatever the form of its
    // slots: `take(k, record or 0, its slot)` for each of `count` addresses
    // in turn, the reads of the addresses ahead started well before their
    // turn, in three steps, as each needs the one before: the top table's
    // entry; the lows it points at; the slot of the candidate they give.
    // False, taking nothing, before.
    template <class TTake>
    bool FindEachReady(const uint32_t* numerics, size_t count, TTake&& take) const {
        const TStartTable* const starts = FReadyStarts.load(std::memory_order_acquire);
        if (!starts) return false;
        if (FPackedArray)
            FindEachIn(*starts, TPackedSlots{FPackedArray}, numerics, count, take);
        else
            FindEachIn(*starts, TWideSlots{FSlotArray}, numerics, count, take);
        return true;
    }

    static bool HoldsAddress(const TAnswerSlot& slot, uint32_t numeric) {
        return slot.First <= numeric && numeric <= slot.Last;
    }

    // Find of each of `count` addresses into `found` and `answers`, their
    // reads overlapping: meant for batches of a few hundred, whose lines stay
    // in cache from one stage to the next.
    void FindMany(const TDatabase& db, const uint32_t* numerics, size_t count, int32_t* found, TAnswerSlot* answers);

    // Record `index`'s slot into `answer` once lookups have made them; false
    // before and without them.
    bool Slot(int32_t index, TAnswerSlot& answer) const {
        if (!FPrepared.load(std::memory_order_acquire) || (!FSlotArray && !FPackedArray)) return false;
        answer = SlotOf(static_cast<uint32_t>(index));
        return true;
    }

    // The bytes a record's slot takes once prepared: 12 packed, 16 full, 0
    // without slots.
    size_t SlotSize() const {
        if (FPackedArray) return sizeof(TPackedSlot);
        return FSlotArray ? sizeof(TAnswerSlot) : 0;
    }

private:
    // The two forms of slots as the ready lookups read them: what to fetch
    // ahead, and the answer.
    struct TWideSlots {
        const TAnswerSlot* Slots;
        void Fetch(uint32_t record) const { Prefetch(Slots + record); }
        TAnswerSlot Read(const TStartTable&, uint32_t record) const { return Slots[record]; }
    };
    struct TPackedSlots {
        const TPackedSlot* Slots;
        // Two slots in 16 straddle two lines. Fetching their second line too
        // costs a batch more in instructions than those few waits do.
        void Fetch(uint32_t record) const { Prefetch(Slots + record); }
        // The first and the last candidate's: the answer's line when the
        // /16 has few records.
        void FetchAmong(uint32_t below, uint32_t last) const {
            Prefetch(Slots + below);
            Prefetch(Slots + last);
        }
        TAnswerSlot Read(const TStartTable& starts, uint32_t record) const {
            return ExpandSlot(Slots[record], starts.Low(record));
        }
    };

    template <class TSlots, class TTake>
    static void FindEachIn(const TStartTable& starts, TSlots slots, const uint32_t* numerics, size_t count,
                           TTake& take) {
        // Far enough for the lines of a few dozen addresses to be in flight;
        // near enough that they are still in L1 when their turn comes.
        constexpr size_t kAhead = 8;
        constexpr size_t kRing = 2 * kAhead;  // candidates waiting for their slots
        uint32_t candidates[kRing];
        const auto fetch = [&](size_t k) { starts.Fetch(numerics[k], [](uint32_t, uint32_t) {}); };
        const auto candidateOf = [&](size_t k) {
            const uint32_t candidate = starts.Find(numerics[k]);
            candidates[k % kRing] = candidate;
            slots.Fetch(candidate);
        };
        const auto answer = [&](size_t k) {
            const uint32_t candidate = candidates[k % kRing];
            const TAnswerSlot slot = slots.Read(starts, candidate);
            take(k, HoldsAddress(slot, numerics[k]) ? candidate : 0, slot);
        };
        // The first addresses' steps each over all of them, so that their
        // reads overlap as well.
        for (size_t k = 0; k < std::min(count, 3 * kAhead); ++k) starts.FetchTop(numerics[k]);
        for (size_t k = 0; k < std::min(count, 2 * kAhead); ++k) fetch(k);
        for (size_t k = 0; k < std::min(count, kAhead); ++k) candidateOf(k);
        size_t i = 0;
        for (; i + 3 * kAhead < count; ++i) {
            starts.FetchTop(numerics[i + 3 * kAhead]);
            fetch(i + 2 * kAhead);
            candidateOf(i + kAhead);
            answer(i);
        }
        for (; i < count; ++i) {
            if (i + 2 * kAhead < count) fetch(i + 2 * kAhead);
            if (i + kAhead < count) candidateOf(i + kAhead);
            answer(i);
        }
    }

    // Record `record`'s slot in whichever form was built.
    TAnswerSlot SlotOf(uint32_t record) const {
        if (FPackedArray) return TPackedSlots{FPackedArray}.Read(*FStarts, record);
        return FSlotArray[record];
    }
    int32_t FindOtherwise(const TDatabase& db, uint32_t numeric, TAnswerSlot& answer);
    int32_t FindSlowly(const TDatabase& db, uint32_t numeric, TAnswerSlot& answer);
    bool PrepareOnce(const TDatabase& db);
    void WidenSlots(const TDatabase& db);
    void BuildTable(const TDatabase& db);
    int32_t FindIndex(const TDatabase& db, uint32_t numeric) const;
    int32_t Confirm(const TDatabase& db, uint32_t candidate, uint32_t numeric) const;
    int32_t Answer(const TDatabase& db, int32_t found, TAnswerSlot& answer) const;
    static int32_t AnswerFromFile(const TDatabase& db, int32_t found, TAnswerSlot& answer);
    void Prepare(const TDatabase& db);
    bool BuildRunOwners(const TDatabase& db);
    int32_t Bisect(const TDatabase& db, uint32_t numeric) const;
    int32_t FindRun(const TDatabase& db, uint32_t numeric) const;
    uint64_t RunStart(const TDatabase& db, size_t run) const;

    // One lookup costs less as a scan than as a preparation, which reads all
    // a scan does and more: a handle asked once never prepares.
    std::atomic<bool> FPrepared{false};
    std::atomic<bool> FLookedUp{false};
    std::once_flag FPreparing;

    // Known once prepared. Every range well formed, ascending and disjoint:
    // lookups may bisect.
    bool FOrdered = false;
    // For ordered files: FPrefixBounds[p] is the number of records starting
    // below address p << FPrefixShift, so the record that can hold an address
    // of prefix p lies within [FPrefixBounds[p], FPrefixBounds[p + 1]]. About
    // one prefix per record, at most the top 16 bits of the address.
    std::vector<int32_t> FPrefixBounds;
    int FPrefixShift = 16;
    // For unordered files, when FRunsBuilt: the record that answers each run
    // of addresses, in address order, runs no record holds left out. Where a
    // run begins follows from its record and the one before (RunStart), so
    // one number per run. Without it lookups scan.
    std::vector<int32_t> FRunOwners;
    bool FRunsBuilt = false;
    // Once prepared, for every file of kTableMinRecords records or more whose
    // answers come in runs: the candidate record of each address, whose range
    // then says whether it holds it.
    std::unique_ptr<TAddressTable> FTable;
    // The same for ordered files, in its place: their candidates from the
    // starts alone, with the slots read beside them.
    std::unique_ptr<TStartTable> FStarts;
    // FStarts once prepared with the slots beside it, else null.
    std::atomic<const TStartTable*> FReadyStarts{nullptr};
    // FPackedArray once prepared, else null.
    std::atomic<const TPackedSlot*> FReadyPacked{nullptr};
    // Once prepared, when there was memory for it: record i's answer at i,
    // whatever the file's order, and at 0 one that holds no address. Lookups
    // that find the record by any means then answer from it, and confirm the
    // record by its range there.
    TBlock FSlots;
    TAnswerSlot* FSlotArray = nullptr;  // in FSlots, aligned: a block may be aligned less
    // In its place, in FSlots, when the file kept its start table and its
    // image is below PackedImageLimit: the slots packed, their starts' low
    // halves in the start table.
    TPackedSlot* FPackedArray = nullptr;
    // Known once prepared: the table and the slots answer every lookup.
    bool FBySlots = false;
};

// The record holding `numeric` by reading every record: what a handle asked
// once answers with.
int32_t ScanLookup(const TDatabase& db, uint32_t numeric);

}  // namespace norrith
