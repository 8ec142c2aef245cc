/*
 * Opens the database a command works on: where the build supports it, a handle over the mapped
 * file under a lease, else the library's whole-file read, which throws DatabaseError with the
 * reason. The size is read from the path separately, and the destructor releases the lease and
 * closes the handle.
 */
#include "Database.h"

#include <filesystem>

#if NORRITH_CLI_MAPS_FILES
#include "Handle.h"
#endif

namespace cli {

Database::Database(const std::string& path, Encoding encoding) : FPath(path), FEncoding(encoding) {
    const unsigned flags = encoding == Encoding::Utf8 ? NORRITH_UTF8 : NORRITH_GBK;
    // A failed mapped open leaves nothing open, so Open() runs from scratch and reports the error.
    if (!OpenMapped(flags)) Open(flags);
    std::error_code ec;
    // The error_code form does not throw; an unreadable size is kept as 0.
    const auto size = std::filesystem::file_size(path, ec);
    FFileSize = ec ? 0 : static_cast<uint64_t>(size);
}

void Database::Open(unsigned flags) {
    char message[512];
    const std::string& path = FPath;
    const int opened = norrith_open(path.c_str(), flags, &FDb, message, sizeof message);
    // An invalid file gets its own message; any other failure uses the library's.
    if (opened == NORRITH_INVALID) throw DatabaseError(path + ": not a valid QQWry database");
    if (opened != NORRITH_OK) throw DatabaseError(path + ": " + message);
}

bool Database::OpenMapped(unsigned flags) {
#if NORRITH_CLI_MAPS_FILES
    auto lease = std::make_unique<LeasedFile>(FPath);
    if (!lease->Held()) return false;
    LeasedFile& held = *lease;
    // The library reports each range it maps; the lease records them.
    const auto cover = [&held](const void* begin, std::size_t length) { held.Cover(begin, length); };
    std::unique_ptr<norrith_db> handle;
    try {
        handle = norrith::OpenMappedFileHandle(held.Descriptor(), FPath.c_str(), flags, cover);
    } catch (...) {
        // Open() says why, as the library does for every caller.
    }
    if (!handle) return false;
    // The lease and handle are kept only once the mapped open succeeded; the handle is owned as a
    // raw pointer from here and closed by the destructor.
    held.KeepOnlyIfCovered();
    FLease = std::move(lease);
    FDb = handle.release();
    return true;
#else
    (void)flags;
    return false;
#endif
}

Database::~Database() {
    if (FLease) FLease->Release();
    norrith_close(FDb);
}

norrith_record Database::Record(uint32_t index) const {
    norrith_record r;
    // A record the library cannot read throws with its index, e.g. "file: record 7 cannot be
    // read".
    if (!norrith_get(FDb, index, &r)) throw DatabaseError(FPath + ": record " + std::to_string(index) + " cannot be read");
    return r;
}

}  // namespace cli
