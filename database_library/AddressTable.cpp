#include "AddressTable.h"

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

size_t RoundUp(size_t bytes) { return (bytes + kAlignment - 1) / kAlignment * kAlignment; }

}  // namespace

std::unique_ptr<TAddressTable> TAddressTable::Build(const uint32_t* starts, const uint32_t* owners, size_t count) {
    static const uint32_t kNothing = 0;
    if (count == 0) {
        starts = owners = &kNothing;
        count = 1;
    }
    // Neighbouring runs of one owner answer as one: the first pass counts
    // what is left of them, the second writes it.
    size_t kept = 1;
    for (size_t i = 1; i < count; ++i) kept += owners[i] != owners[i - 1];
    if (kept > UINT32_MAX - 1) return nullptr;

    const size_t topBytes = RoundUp(kTopEntries * sizeof(uint32_t));
    const size_t ownerBytes = RoundUp((kept + 1) * sizeof(uint32_t));
    const size_t lowBytes = RoundUp((kept + kVectorRuns) * sizeof(uint16_t));
    std::unique_ptr<TAddressTable> table(new (std::nothrow) TAddressTable);
    if (!table) return nullptr;
    table->FBytes = topBytes + ownerBytes + lowBytes;
    table->FAlignment = table->FBytes >= kHugePage ? kHugePage : kAlignment;
    table->FBlock = ::operator new(table->FBytes, std::align_val_t(table->FAlignment), std::nothrow);
    if (!table->FBlock) return nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (table->FAlignment == kHugePage)
        madvise(table->FBlock, (table->FBytes + kHugePage - 1) / kHugePage * kHugePage, MADV_HUGEPAGE);
#endif
    auto* top = static_cast<uint32_t*>(table->FBlock);
    auto* ownerOf = reinterpret_cast<uint32_t*>(static_cast<char*>(table->FBlock) + topBytes);
    auto* lows = reinterpret_cast<uint16_t*>(static_cast<char*>(table->FBlock) + topBytes + ownerBytes);

    ownerOf[0] = 0;
    uint32_t run = 0;
    size_t high = 0;  // the next /16 whose first run is not known yet
    for (size_t i = 0; i < count; ++i) {
        if (i > 0 && owners[i] == owners[i - 1]) continue;
        // Every /16 up to this run's own begins after the runs before it.
        for (; high <= starts[i] >> 16; ++high) top[high] = run;
        lows[run] = static_cast<uint16_t>(starts[i]);
        ownerOf[++run] = owners[i];
    }
    for (; high < kTopEntries; ++high) top[high] = run;
    for (size_t i = run; i < run + kVectorRuns; ++i) lows[i] = 0xFFFF;

    table->FTop = top;
    table->FOwners = ownerOf;
    table->FLows = lows;
    return table;
}

TAddressTable::~TAddressTable() { ::operator delete(FBlock, std::align_val_t(FAlignment)); }

void TAddressTable::FindMany(const uint32_t* addresses, size_t count, uint32_t* owners) const {
    // Far enough ahead for the reads of a few addresses to be in flight while
    // one is answered; near enough that the lines are still there.
    constexpr size_t kAhead = 12;
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            const uint32_t ahead = addresses[i + kAhead];
            const uint32_t begin = FTop[ahead >> 16];
            Prefetch(FLows + begin);
            Prefetch(FOwners + begin);
            Prefetch(FOwners + FTop[(ahead >> 16) + 1]);
        }
        owners[i] = Find(addresses[i]);
    }
}

uint32_t TAddressTable::FindPortable(uint32_t address) const {
    const uint32_t begin = FTop[address >> 16];
    const uint32_t end = FTop[(address >> 16) + 1];
    return FOwners[begin + CountNotAbovePortable(FLows + begin, end - begin, static_cast<uint16_t>(address))];
}

}  // namespace norrith
