// The text search done the slow way: texts cut into GBK characters and
// compared character by character, every record fetched afresh.
#pragma once

#include <cstdint>
#include <string>

#include "ReferenceDatabase.h"

namespace reference {

// The record SearchRecord(start, pattern, mode) must return, or 0.
// Gives up (returns false) once it has compared more than `budget` bytes,
// so that a large hostile file cannot make the check itself slow.
bool SearchRecord(const Database& db, int32_t start, const std::string& pattern, uint8_t mode,
                  uint64_t budget, int32_t& found);

}  // namespace reference
