// The handle functions checked beside the six exports. Every file the
// exports are given is opened as handles too: from the file and from memory,
// in GBK and in UTF-8. Each handle's answers must be the reference's, and so
// the exports', with texts converted to UTF-8 by the reference converter on
// a UTF-8 handle. A file the exports refuse every open refuses, and the
// handles of the file before stay open and answering, as those of a caller
// who reloads only once a new handle opens. Any disagreement aborts.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ReferenceDatabase.h"
#include "norrith.h"

class THandleChecker {
public:
    THandleChecker() = default;
    ~THandleChecker();
    THandleChecker(const THandleChecker&) = delete;
    THandleChecker& operator=(const THandleChecker&) = delete;

    // Opens `bytes`, also written at `path`. When `candidate` is valid, the
    // new handles replace the old ones and answer for it: it must outlive
    // them.
    void Open(const std::string& path, const std::string& bytes, const reference::Database& candidate);

    // Each handle's answers against the reference's; `index` is the record
    // that holds `numeric` first, or 0; `found` is SearchRecord's answer.
    void Fetch(int32_t index, const reference::Record& expected);
    void NumbersThatNameNoRecord();
    void Lookup(uint32_t numeric, int32_t index);
    void LookupMany(const std::vector<uint32_t>& numerics, const std::vector<int32_t>& indexes);
    void Search(int32_t start, const std::string& pattern, uint8_t mode, int32_t found);
    // Paths that cannot be opened and unknown flags are refused.
    void OpenErrors(const std::string& bytes);

private:
    struct THandle {
        norrith_db* Db = nullptr;
        bool Utf8 = false;
        std::vector<std::pair<const char*, std::string>> Kept;  // texts handed out, as they were
    };

    void CloseAll();
    void CheckKept(const THandle& handle) const;
    void CheckRecord(const THandle& handle, const norrith_record& r, int32_t index);
    void CheckUtf8Search(const THandle& handle, uint32_t start, const std::string& text, uint8_t mode,
                         const std::string& gbkPattern, int32_t gbkFound);
    const std::string& Expected(const THandle& handle, const std::string& gbk);
    const std::string& Utf8Of(const std::string& gbk);
    void CheckConversion(const char* gbk, const std::string& utf8) const;

    std::vector<THandle> FHandles;
    // Lookups run on one handle of the set only: where a handle builds its
    // address table (a file of many records, or an input that asks for
    // tables), 65,536 entries whatever the file, it costs each fuzz input
    // more than all its other calls.
    size_t FLookupHandle = 0;
    const reference::Database* FReference = nullptr;  // what the handles hold, when any are open
    // The reference's UTF-8 of each text of the file met so far: the UTF-8
    // handles of a file share it, and most records share their texts.
    std::unordered_map<std::string, std::string> FUtf8Of;
};
