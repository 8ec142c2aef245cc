/*
 * Hands out Python Records for a handle's records, converting each record and each of its texts
 * once while it stays in its slot. Get masks a record number into a power-of-two table. On a miss
 * it builds the region and org texts through Text, which maps a text's address to one of 4096
 * slots by a multiplicative hash. Both tables are allocated at the first call, and every filled
 * slot holds one reference that the destructor releases.
 */
#include "RecordCache.h"

#include "Record.h"

namespace pynorrith {
namespace {

// Enough for the records that a batch of random addresses meets in a large
// file, and 512 KiB of slots at most.
constexpr size_t kMaxRecordSlots = size_t{1} << 16;
constexpr unsigned kTextSlotBits = 12;

size_t SlotsFor(uint32_t count) {
    size_t slots = 1;
    while (slots < count && slots < kMaxRecordSlots) slots <<= 1;
    return slots;
}

}  // namespace

RecordCache::RecordCache(uint32_t recordCount, bool utf8) : FUtf8(utf8), FRecordSlots(SlotsFor(recordCount)) {}

RecordCache::~RecordCache() {
    for (PyObject* record : FRecords) Py_XDECREF(record);
    for (auto& entry : FTexts) Py_XDECREF(entry.second);
}

PyObject* RecordCache::Text(const char* text) {
    if (FTexts.empty()) FTexts.resize(size_t{1} << kTextSlotBits);
    const auto hash = (reinterpret_cast<uintptr_t>(text) * uint64_t{0x9E3779B97F4A7C15}) >> (64 - kTextSlotBits);
    auto& slot = FTexts[static_cast<size_t>(hash)];
    if (slot.first != text || !slot.second) {
        PyObject* converted = TextObject(text, FUtf8);
        if (!converted) return nullptr;
        Py_XSETREF(slot.second, converted);
        slot.first = text;
    }
    return Py_NewRef(slot.second);
}

PyObject* RecordCache::Get(const norrith_record& record) {
    if (FRecords.empty()) FRecords.resize(FRecordSlots);
    PyObject*& slot = FRecords[record.index & (FRecordSlots - 1)];
    if (slot && reinterpret_cast<RecordObject*>(slot)->Index == record.index) return Py_NewRef(slot);
    PyObject* region = Text(record.region);
    PyObject* org = region ? Text(record.org) : nullptr;
    if (!org) {
        Py_XDECREF(region);
        return nullptr;
    }
    PyObject* made = NewRecord(record, region, org);
    // NewRecord has taken region and org even when it fails, so there is nothing left to release
    // here.
    if (!made) return nullptr;
    Py_XSETREF(slot, Py_NewRef(made));
    return made;
}

}  // namespace pynorrith
