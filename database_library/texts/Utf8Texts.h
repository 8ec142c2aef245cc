// The texts of every record in UTF-8, converted once when a handle that
// gives UTF-8 opens, so that no call converts or allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/Database.h"

namespace norrith {

class TUtf8Texts {
public:
    // The converted texts of `db`, or null when they would take more than
    // kBudgetFactor times the file's size (and a little): only a file made to
    // point into the middle of characters of one long text over and over
    // comes near. Raises std::bad_alloc when memory runs out.
    static constexpr size_t kBudgetFactor = 4;
    static std::unique_ptr<TUtf8Texts> Build(const TDatabase& db);

    const char* Region(int32_t index) const { return FBytes.data() + FRecordTexts[2 * static_cast<size_t>(index - 1)]; }
    const char* Org(int32_t index) const { return FBytes.data() + FRecordTexts[2 * static_cast<size_t>(index - 1) + 1]; }

    // Bytes held for the texts, their ends included.
    size_t TextBytes() const { return FBytes.size(); }

private:
    std::vector<char> FBytes;
    std::vector<uint32_t> FRecordTexts;  // each record's Region and Org, as offsets in FBytes
};

}  // namespace norrith
