#include "AddressTable.h"

#include <algorithm>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace norrith {
namespace {

constexpr size_t kTopEntries = (size_t{1} << 16) + 1;
constexpr size_t kAlignment = 64;
// Tables this large are laid on 2 MiB pages where the system gives them:
// random lookups then miss no TLB entry, whose walk under a hypervisor costs
// as much as the line itself.
constexpr size_t kHugePage = size_t{2} << 20;
#ifndef KAHEAD
#define KAHEAD 48
#endif
constexpr size_t kAhead = KAHEAD;

size_t RoundUp(size_t bytes) { return (bytes + kAlignment - 1) / kAlignment * kAlignment; }

}  // namespace

std::unique_ptr<TAddressTable> TAddressTable::Build(const uint32_t* starts, const uint32_t* owners, size_t count) {
    static const uint32_t kNothing = 0;
    if (count == 0) {
        starts = owners = &kNothing;
        count = 1;
    }
    // Each /16 in turn: the owner of the run it begins in, then the runs that
    // begin inside it, those of one owner with the run before left out as
    // they answer alike. The first pass sizes the buckets, the second writes
    // them.
    struct TBucket {
        size_t First = 0;  // the runs of the /16 are First to End - 1
        size_t End = 0;
        uint32_t Carried = 0;  // the owner of the run the /16 begins in
        uint32_t Runs = 0;
        uint32_t Least = UINT32_MAX;  // of the owners other than 0
        uint32_t Most = 0;
        bool Narrow() const { return Least == UINT32_MAX || Most - Least < kNoOwner; }
        uint32_t Words() const { return Narrow() ? Runs + 2 : 1 + (Runs + 1) / 2 + Runs + 1; }
    };
    const auto forEachBucket = [&](auto&& visit) {
        TBucket bucket;
        for (uint32_t high = 0; high < 0x10000; ++high) {
            bucket.First = bucket.End;
            bucket.Runs = 0;
            bucket.Least = UINT32_MAX;
            bucket.Most = 0;
            uint32_t current = bucket.Carried;
            const auto take = [&](uint32_t owner) {
                if (owner == 0) return;
                bucket.Least = std::min(bucket.Least, owner);
                bucket.Most = std::max(bucket.Most, owner);
            };
            take(current);
            size_t i = bucket.First;
            for (; i < count && starts[i] >> 16 == high; ++i) {
                if (i == 0 || owners[i] != current) {
                    ++bucket.Runs;
                    take(owners[i]);
                    current = owners[i];
                }
            }
            bucket.End = i;
            visit(high, bucket);
            bucket.Carried = current;
        }
    };

    size_t words = 0;
    forEachBucket([&](uint32_t, const TBucket& bucket) { words += bucket.Words(); });
    if (words > UINT32_MAX - kVectorRuns) return nullptr;

    const size_t topBytes = RoundUp(kTopEntries * sizeof(uint32_t));
    const size_t bucketBytes = RoundUp(words * sizeof(uint32_t) + kVectorRuns * sizeof(uint16_t));
    std::unique_ptr<TAddressTable> table(new (std::nothrow) TAddressTable);
    if (!table) return nullptr;
    table->FBytes = topBytes + bucketBytes;
    table->FAlignment = table->FBytes >= kHugePage ? kHugePage : kAlignment;
    table->FBlock = ::operator new(table->FBytes, std::align_val_t(table->FAlignment), std::nothrow);
    if (!table->FBlock) return nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (table->FAlignment == kHugePage)
        madvise(table->FBlock, (table->FBytes + kHugePage - 1) / kHugePage * kHugePage, MADV_HUGEPAGE);
#endif
    auto* top = static_cast<uint32_t*>(table->FBlock);
    auto* buckets = reinterpret_cast<uint32_t*>(static_cast<char*>(table->FBlock) + topBytes);

    uint32_t at = 0;
    forEachBucket([&](uint32_t high, const TBucket& bucket) {
        top[high] = at;
        uint32_t* out = buckets + at;
        at += bucket.Words();
        const uint32_t n = bucket.Runs;
        auto* lows = reinterpret_cast<uint16_t*>(out + 1);
        const bool narrow = bucket.Narrow();
        const uint32_t base = bucket.Least == UINT32_MAX ? 0 : bucket.Least;
        uint16_t* offsets = lows + n;                // narrow
        uint32_t* wideOwners = out + 1 + (n + 1) / 2;  // wide
        const auto put = [&](uint32_t k, uint32_t owner) {
            if (narrow)
                offsets[k] = owner == 0 ? kNoOwner : static_cast<uint16_t>(owner - base);
            else
                wideOwners[k] = owner;
        };
        out[0] = narrow ? base : kWide | n;
        put(0, bucket.Carried);
        uint32_t k = 0;
        uint32_t current = bucket.Carried;
        for (size_t i = bucket.First; i < bucket.End; ++i) {
            if (i == 0 || owners[i] != current) {
                lows[k] = static_cast<uint16_t>(starts[i]);
                put(++k, owners[i]);
                current = owners[i];
            }
        }
        if (narrow)
            offsets[n + 1] = 0;
        else if (n % 2)
            lows[n] = 0;
    });
    top[kTopEntries - 1] = at;
    std::fill_n(reinterpret_cast<uint16_t*>(buckets + at), kVectorRuns, uint16_t{0});

    table->FTop = top;
    table->FBuckets = buckets;
    return table;
}

TAddressTable::~TAddressTable() { ::operator delete(FBlock, std::align_val_t(FAlignment)); }

void TAddressTable::FindMany(const uint32_t* addresses, size_t count, uint32_t* owners) const {
    // The /16 entries are asked for first, the buckets once those are near.
    for (size_t i = 0; i < count; ++i) {
        if (i + 2 * kAhead < count) Prefetch(FTop + (addresses[i + 2 * kAhead] >> 16));
        if (i + kAhead < count) {
            const uint32_t ahead = addresses[i + kAhead] >> 16;
            Prefetch(FBuckets + FTop[ahead]);
            Prefetch(FBuckets + FTop[ahead + 1] - 1);
        }
        owners[i] = Find(addresses[i]);
    }
}

uint32_t TAddressTable::FindPortable(uint32_t address) const {
    const uint32_t begin = FTop[address >> 16];
    const uint32_t end = FTop[(address >> 16) + 1];
    return Owner(FBuckets + begin, end - begin, static_cast<uint16_t>(address), CountNotAbovePortable);
}

}  // namespace norrith
