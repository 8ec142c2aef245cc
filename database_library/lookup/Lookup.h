// Which record holds an address: the first in index order whose range
// holds it, on every file, ordered or not.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "lookup/AddressTable.h"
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

    // The number of the first record in index order whose range holds
    // `numeric` (first octet most significant), or 0. Safe from any thread.
    int32_t Find(const TDatabase& db, uint32_t numeric);

    // Find of each of `count` addresses into `found`, their reads
    // overlapping: meant for batches of a few hundred, whose lines stay in
    // cache from one stage to the next.
    void FindMany(const TDatabase& db, const uint32_t* numerics, size_t count, int32_t* found);

private:
    bool PrepareOnce(const TDatabase& db);
    void BuildTable(const TDatabase& db);
    int32_t Confirm(const TDatabase& db, uint32_t candidate, uint32_t numeric) const;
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
};

// The record holding `numeric` by reading every record: what a handle asked
// once answers with.
int32_t ScanLookup(const TDatabase& db, uint32_t numeric);

}  // namespace norrith
