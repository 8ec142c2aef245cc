/*
 * Lays out the top table and the lows in one block, filled in index order by Add and completed by
 * Finish before any lookup; FindPortable repeats Find with the portable count.
 */
#include "lookup/StartTable.h"

#include <algorithm>
#include <new>

namespace norrith {
namespace {

// Slot 0 is unused, as Add stores record r at index r, and kVectorLows entries of padding follow
// the last record.
size_t LowsBytes(uint32_t records) { return (size_t{records} + 1 + kVectorLows) * sizeof(uint16_t); }

}  // namespace

std::unique_ptr<TStartTable> TStartTable::Allocate(int32_t records) {
    if (records < 0) return nullptr;
    std::unique_ptr<TStartTable> table(new (std::nothrow) TStartTable(records));
    if (!table) return nullptr;
    const size_t topBytes = kTopEntries * sizeof(uint32_t);
    table->FBlock = AllocateBlock(topBytes + LowsBytes(table->FRecords), false);
    if (!table->FBlock) return nullptr;
    table->FTop = reinterpret_cast<uint32_t*>(table->FBlock.get());
    table->FLows = reinterpret_cast<uint16_t*>(table->FBlock.get() + topBytes);
    table->FLows[0] = 0;
    return table;
}

// Top entries past the last start's /16 get FAdded, so those /16s hold no records and every entry
// a lookup reads as top[1] is set.
void TStartTable::Finish() {
    while (FNextHigh < kTopEntries) FTop[FNextHigh++] = FAdded;
    // The padding is zeroed so that vector reads past the last low see set values.
    std::fill_n(FLows + FAdded + 1, kVectorLows, uint16_t{0});
}

uint32_t TStartTable::FindPortable(uint32_t address) const {
    const uint32_t below = FTop[address >> 16];
    return below + CountLowsPortable(FLows + below + 1, FTop[(address >> 16) + 1] - below, static_cast<uint16_t>(address));
}

size_t TStartTable::MemoryBytes() const { return kTopEntries * sizeof(uint32_t) + LowsBytes(FRecords); }

}  // namespace norrith
