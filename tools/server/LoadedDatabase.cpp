#include "LoadedDatabase.h"

#include <sys/stat.h>

namespace norrithd {

std::shared_ptr<const LoadedDatabase> LoadedDatabase::Open(const std::string& path, std::string& error) {
    norrith_db* db = nullptr;
    char message[512];
    if (norrith_open(path.c_str(), NORRITH_UTF8, &db, message, sizeof message) != NORRITH_OK) {
        error = message;
        return nullptr;
    }
    // The size of what was read; a file renamed over it since then is the
    // next reload's.
    struct stat st {};
    const uint64_t size = ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    return std::make_shared<const LoadedDatabase>(db, path, size);
}

LoadedDatabase::LoadedDatabase(norrith_db* db, std::string path, uint64_t size)
    : FDb(db), FPath(std::move(path)), FSize(size), FCount(norrith_count(db)),
      FLoadedAt(std::chrono::system_clock::now()) {
    if (FCount > 0) norrith_get(db, FCount, &FLast);
    if (FLast.region == nullptr) FLast.region = "";
    if (FLast.org == nullptr) FLast.org = "";
}

}  // namespace norrithd
