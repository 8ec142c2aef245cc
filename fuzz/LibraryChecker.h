// Drives the library through the six exports and checks every answer
// against the reference reading of the same file, including what the one
// shared record holds after each call; the handles of the same file answer
// each call beside them (HandleChecker.h). Any disagreement aborts the
// process, which the fuzzer reports as a crash.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "FuzzInput.h"
#include "HandleChecker.h"
#include "ReferenceDatabase.h"
#include "norrith.h"

class TLibraryChecker {
public:
    explicit TLibraryChecker(std::string filePath);

    // Writes `bytes` to the file and loads it over whatever is loaded.
    void Load(const std::string& bytes);
    // Fetches every record once, with or without texts, in an order and with
    // flags drawn from `control`, and a few numbers that name no record.
    void FetchAll(fuzzinput::Control& control);
    void Lookups(fuzzinput::Control& control);
    void Searches(fuzzinput::Control& control);
    // Paths that cannot be loaded raise and leave everything as it was.
    void OpenErrors();

private:
    void CheckShared(const TIPInfoRec* r);
    void CheckRecord(const TIPInfoRec* r, int32_t index, const reference::Record& expected);
    void CheckText(const char* text, int64_t offset, const std::string& expected, const char* what);
    void CheckTextsUnchanged(const TIPInfoRec* r);
    void ExpectTexts(const reference::Record& record);
    std::string Pattern(fuzzinput::Control& control);

    std::string FPath;
    std::unique_ptr<reference::Database> FLoaded;  // what the library must hold, or null
    THandleChecker FHandles;                       // declared after FLoaded, which its handles read, so closed first
    std::string FRegion, FOrg;                     // what the shared record's texts must be
    const TIPInfoRec* FShared = nullptr;           // the one pointer every result must be
    const char* FImageBase = nullptr;              // where the loaded image starts, once seen
};
