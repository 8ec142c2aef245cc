// The Records and texts a Database has converted lately, to give again.
// Lookups of real traffic hit the same records over and over, and most
// records share their texts; converting each again would cost more than the
// lookup itself. A handle's records and texts never change or move while it
// is open, so a record number names one Record and a text's address one
// text. Both tables are direct-mapped: a new entry replaces the one in its
// slot, and the memory held stays fixed. Used with the GIL held.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Module.h"

namespace pynorrith {

class RecordCache {
public:
    RecordCache(uint32_t recordCount, bool utf8);
    ~RecordCache();
    RecordCache(const RecordCache&) = delete;
    RecordCache& operator=(const RecordCache&) = delete;

    // The Record of `record` (a new reference), or null with an error set.
    PyObject* Get(const norrith_record& record);

private:
    PyObject* Text(const char* text);

    bool FUtf8;
    size_t FRecordSlots;
    std::vector<PyObject*> FRecords;  // by record number; made at the first Get
    std::vector<std::pair<const char*, PyObject*>> FTexts;
};

}  // namespace pynorrith
