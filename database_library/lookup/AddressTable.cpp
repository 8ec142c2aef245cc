#include "lookup/AddressTable.h"

#include <algorithm>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace norrith {
namespace {

constexpr size_t kTopEntries = (size_t{1} << 16) + 1;
constexpr size_t kAlignment = 64;
// Tables of a huge page or more are laid on huge pages where the system
// gives them: building then faults in two pages instead of hundreds (each
// costs a few microseconds under a hypervisor).
// How far FindMany reads ahead: far enough for the lines of a few dozen
// addresses to be in flight, as memory answers in 100 to 250 ns on these
// machines; near enough that they are still in L1 when their turn comes.
constexpr size_t kAhead = 32;

size_t RoundUp(size_t bytes) { return (bytes + kAlignment - 1) / kAlignment * kAlignment; }

}  // namespace

std::unique_ptr<TAddressTable> TAddressTable::Build(const uint32_t* starts, const uint32_t* owners, size_t count) {
    struct TArrays {
        const uint32_t* Starts;
        const uint32_t* Owners;
        size_t Left;
    } arrays{starts, owners, count};
    return BuildFrom(count, [&arrays](uint32_t* s, uint32_t* o, size_t room) {
        const size_t n = std::min(room, arrays.Left);
        std::copy_n(arrays.Starts, n, s);
        std::copy_n(arrays.Owners, n, o);
        arrays.Starts += n;
        arrays.Owners += n;
        arrays.Left -= n;
        return n;
    });
}

namespace {

// The runs of a source in order, a piece at a time, at most `most` of them.
class TRunReader {
public:
    TRunReader(TAddressTable::TRunSource source, void* context, size_t most)
        : FSource(source), FContext(context), FLeft(most) {}

    // The next run, kept for the next call until Take.
    bool Next(uint32_t& start, uint32_t& owner) {
        if (FAt == FEnd && !Refill()) return false;
        start = FStarts[FAt];
        owner = FOwners[FAt];
        return true;
    }
    void Take() { ++FAt; }

private:
    bool Refill() {
        FAt = 0;
        FEnd = FLeft ? std::min(FSource(FContext, FStarts, FOwners, std::min(kPiece, FLeft)), std::min(kPiece, FLeft)) : 0;
        FLeft -= FEnd;
        return FEnd > 0;
    }

    static constexpr size_t kPiece = 512;
    TAddressTable::TRunSource FSource;
    void* FContext;
    size_t FLeft;
    size_t FAt = 0, FEnd = 0;
    uint32_t FStarts[kPiece];
    uint32_t FOwners[kPiece];
};

}  // namespace

std::unique_ptr<TAddressTable> TAddressTable::BuildFromSource(size_t mostRuns, TRunSource source, void* context) {
    TRunReader runs(source, context, mostRuns);
    // No runs at all are one run of no record.
    const size_t count = std::max<size_t>(mostRuns, 1);
    // One pass, so the block is sized for the widest buckets: what is left
    // over at its end is never touched, so never made resident.
    const size_t mostWords = count + (count + 1) / 2 + 3 * (kTopEntries - 1);
    if (mostWords > UINT32_MAX - kVectorLows || mostWords > SIZE_MAX / sizeof(uint32_t) / 2) return nullptr;
    const size_t topBytes = RoundUp(kTopEntries * sizeof(uint32_t));
    const size_t blockBytes = topBytes + RoundUp(mostWords * sizeof(uint32_t) + kVectorLows * sizeof(uint16_t));
    std::unique_ptr<TAddressTable> table(new (std::nothrow) TAddressTable);
    if (!table) return nullptr;
    table->FAlignment = blockBytes >= kHugePage ? kHugePage : kAlignment;
    table->FBlock = ::operator new(blockBytes, std::align_val_t(table->FAlignment), std::nothrow);
    if (!table->FBlock) return nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (table->FAlignment == kHugePage)
        madvise(table->FBlock, (blockBytes + kHugePage - 1) / kHugePage * kHugePage, MADV_HUGEPAGE);
#endif
    auto* top = static_cast<uint32_t*>(table->FBlock);
    auto* buckets = reinterpret_cast<uint32_t*>(static_cast<char*>(table->FBlock) + topBytes);

    // Each /16 in turn: the owner of the run it begins in, then the runs that
    // begin inside it, those of one owner with the run before left out as
    // they answer alike. The lows go where they stay whatever the bucket's
    // form; the owners wait in `held` until the form is known, or in `more`
    // for the rare /16 split into more runs than `held` takes.
    constexpr uint32_t kHeld = 256;
    uint32_t held[kHeld + 1];
    std::vector<uint32_t> more;
    uint32_t at = 0;
    uint32_t current = 0;  // the owner of the last run so far
    bool first = true;
    for (uint32_t high = 0; high < 0x10000; ++high) {
        top[high] = at;
        uint32_t* const out = buckets + at;
        auto* const lows = reinterpret_cast<uint16_t*>(out + 1);
        const uint32_t carried = current;
        uint32_t least = carried ? carried : UINT32_MAX, most = carried;  // of the owners other than 0
        held[0] = carried;
        uint32_t n = 0;
        uint32_t start = 0, owner = 0;
        for (; runs.Next(start, owner) && start >> 16 == high; runs.Take()) {
            if (!first && owner == current) continue;
            first = false;
            lows[n++] = static_cast<uint16_t>(start ^ kLowBias);
            if (n <= kHeld) {
                held[n] = owner;
            } else {
                try {
                    if (n == kHeld + 1) more.assign(held, held + kHeld + 1);
                    more.push_back(owner);
                } catch (const std::bad_alloc&) {
                    return nullptr;
                }
            }
            if (owner) {
                least = std::min(least, owner);
                most = std::max(most, owner);
            }
            current = owner;
        }
        const uint32_t* const ownersInOrder = n <= kHeld ? held : more.data();
        if (least == UINT32_MAX || most - least < kNoOwner) {
            const uint32_t base = least == UINT32_MAX ? 0 : least;
            out[0] = base;
            uint16_t* const offsets = lows + n;
            for (uint32_t k = 0; k <= n; ++k) {
                const uint32_t o = ownersInOrder[k];
                offsets[k] = o == 0 ? kNoOwner : static_cast<uint16_t>(o - base);
            }
            offsets[n + 1] = 0;
            at += n + 2;
        } else {
            out[0] = kWide | n;
            if (n % 2) lows[n] = 0;
            std::copy_n(ownersInOrder, n + 1, out + 1 + (n + 1) / 2);
            at += 1 + (n + 1) / 2 + n + 1;
        }
    }
    top[kTopEntries - 1] = at;
    std::fill_n(reinterpret_cast<uint16_t*>(buckets + at), kVectorLows, uint16_t{0});

    table->FTop = top;
    table->FBuckets = buckets;
    table->FBytes = topBytes + at * sizeof(uint32_t) + kVectorLows * sizeof(uint16_t);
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
    return Owner(FBuckets + begin, end - begin, static_cast<uint16_t>(address), CountLowsPortable);
}

}  // namespace norrith
