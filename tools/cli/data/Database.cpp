#include "Database.h"

#include <filesystem>

namespace cli {

Database::Database(const std::string& path, Encoding encoding) : FPath(path), FEncoding(encoding) {
    char message[512];
    const unsigned flags = encoding == Encoding::Utf8 ? NORRITH_UTF8 : NORRITH_GBK;
    const int opened = norrith_open(path.c_str(), flags, &FDb, message, sizeof message);
    if (opened == NORRITH_INVALID) throw DatabaseError(path + ": not a valid QQWry database");
    if (opened != NORRITH_OK) throw DatabaseError(path + ": " + message);
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    FFileSize = ec ? 0 : static_cast<uint64_t>(size);
}

norrith_record Database::Record(uint32_t index) const {
    norrith_record r;
    if (!norrith_get(FDb, index, &r)) throw DatabaseError(FPath + ": record " + std::to_string(index) + " cannot be read");
    return r;
}

}  // namespace cli
