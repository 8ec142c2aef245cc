// The database a command works on, opened through the library's five
// functions. The library holds one database per process, so one object of
// this class at a time.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "norrith.h"

namespace cli {

// A database that could not be opened; the message names the file.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Database {
public:
    // Loads `path`; throws DatabaseError when it cannot be read or is not a
    // valid database.
    explicit Database(const std::string& path);

    const std::string& Path() const { return FPath; }
    int32_t Count() const { return FCount; }
    uint64_t FileSize() const { return FFileSize; }

    // Record `index` with its texts, or null. The pointer is the library's
    // one shared record: read it before the next call.
    const TIPInfoRec* Record(int32_t index) const { return GetIPInfoRec(index, 0); }

    // The first record whose range holds `address` (first octet most
    // significant), with its texts, or null.
    const TIPInfoRec* Find(uint32_t address) const;

private:
    std::string FPath;
    int32_t FCount = 0;
    uint64_t FFileSize = 0;
};

}  // namespace cli
