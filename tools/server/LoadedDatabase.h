// One release of the database as the service serves it: an open handle
// (UTF-8 texts) and what /v1/database tells about it. Closed with the last
// reference, which is how a replaced release outlives the requests that
// still use it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "norrith.h"

namespace norrithd {

class LoadedDatabase {
public:
    // Opens `path`; null with `error` set (the library's message) when it
    // cannot be served.
    static std::shared_ptr<const LoadedDatabase> Open(const std::string& path, std::string& error);

    // Over a handle already open; takes it. For callers that hold the bytes.
    LoadedDatabase(norrith_db* db, std::string path, uint64_t size);
    ~LoadedDatabase() { norrith_close(FDb); }
    LoadedDatabase(const LoadedDatabase&) = delete;
    LoadedDatabase& operator=(const LoadedDatabase&) = delete;

    const norrith_db* Db() const { return FDb; }
    const std::string& Path() const { return FPath; }
    uint64_t Size() const { return FSize; }
    uint32_t Count() const { return FCount; }
    // The last record, whose texts name the release; index 0 for an empty file.
    const norrith_record& Last() const { return FLast; }
    std::chrono::system_clock::time_point LoadedAt() const { return FLoadedAt; }

private:
    norrith_db* FDb;
    std::string FPath;
    uint64_t FSize;
    uint32_t FCount;
    norrith_record FLast{};
    std::chrono::system_clock::time_point FLoadedAt;
};

using DatabaseRef = std::shared_ptr<const LoadedDatabase>;

}  // namespace norrithd
