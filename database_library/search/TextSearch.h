// Text search: the first record from a number on whose Region or Org
// contains or equals a text, compared as GBK characters.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "image/Database.h"

namespace norrith {

struct TSearchMemory;

// The search memories of one database, each remembering what it learnt of
// one pattern. A search takes one for as long as it runs and gives it back,
// so that threads searching at once never share one, and a search for the
// pattern of the last gets the memory that knows it.
class TSearchMemories {
public:
    TSearchMemories();
    ~TSearchMemories();
    std::unique_ptr<TSearchMemory> Take(const char* pattern, uint8_t options);
    void GiveBack(std::unique_ptr<TSearchMemory> memory);

private:
    std::mutex FLock;
    std::vector<std::unique_ptr<TSearchMemory>> FIdle;
};

// The number of the first record from `start` on (below 1: from 1) whose
// text matches `text` (GBK) by `mode` (smRegion, smOrg, smExact,
// smIgnoreCase), or 0, with a memory taken from `memories`, those of `db`.
// Safe from any thread. Raises std::bad_alloc when the memory for a search
// cannot be had.
int32_t SearchRecords(const TDatabase& db, TSearchMemories& memories, int32_t start, const char* text, unsigned mode);

}  // namespace norrith
