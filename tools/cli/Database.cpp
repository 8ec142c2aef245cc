/*
 * Opens a QQWry file through the library loader, turning a loader exception or a false result into
 * a DatabaseError that names the path, then records the file size and the record count.
 */
#include "Database.h"

#include <filesystem>

#include "AddressText.h"

namespace cli {

Database::Database(const std::string& path) : FPath(path) {
    bool loaded = false;
    try {
        loaded = LoadQQWry(path.c_str());
    } catch (const ENorrithLoadError& e) {
        throw DatabaseError(path + ": " + e.what());
    }
    if (!loaded) throw DatabaseError(path + ": not a valid QQWry database");
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // A size that cannot be read becomes 0 instead of failing an already loaded database.
    FFileSize = ec ? 0 : static_cast<uint64_t>(size);
    FCount = GetIPCount();
}

const TIPInfoRec* Database::Find(uint32_t address) const { return SearchIP(ToSearchValue(address)); }

}  // namespace cli
