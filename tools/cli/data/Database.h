// The database a command works on: an open library handle, closed with the
// object. Any number may be open at once. Texts come in the encoding the
// handle was opened with: GBK as in the file, or UTF-8 converted by the
// library, as every other caller of the library gets them.
//
// A command asks a few things of a database and ends, so the tool maps the
// file rather than reading it whole where it can keep it steady
// (LeasedFile): an address then costs a few pages, not the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "Encoding.h"
#include "LeasedFile.h"
#include "norrith.h"

namespace cli {

// A database that could not be opened or read, or that holds what the
// output cannot carry; the message names the file.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Database {
public:
    // Opens `path` with texts in `encoding`; throws DatabaseError when it
    // cannot be read or is not a valid database.
    Database(const std::string& path, Encoding encoding);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::string& Path() const { return FPath; }
    Encoding TextEncoding() const { return FEncoding; }
    uint32_t Count() const { return norrith_count(FDb); }
    uint64_t FileSize() const { return FFileSize; }

    // Record `index`, 1 to Count(), with its texts, which stay valid with
    // the object.
    norrith_record Record(uint32_t index) const;

    // The first record whose range holds `address` (first octet most
    // significant); false when none does.
    bool Find(uint32_t address, norrith_record& out) const { return norrith_lookup(FDb, address, &out); }

    // Find() of `count` addresses at once, index 0 where none is held; the
    // number found.
    std::size_t FindMany(const uint32_t* addresses, std::size_t count, norrith_record* out) const {
        return norrith_lookup_many(FDb, addresses, count, out);
    }

    // The first record from `start` on whose texts match `text` (in the
    // handle's encoding) by the search mode flags; its number, or 0.
    uint32_t Search(uint32_t start, const char* text, unsigned mode, norrith_record& out) const {
        return norrith_search(FDb, start, text, mode, &out);
    }

private:
    // Opens the file's own pages, under a lease, where this build and the
    // system can; false where they cannot, with nothing open.
    bool OpenMapped(unsigned flags);
    // Reads the file whole, as every caller of the library may.
    void Open(unsigned flags);

    std::string FPath;
    Encoding FEncoding;
    norrith_db* FDb = nullptr;
    uint64_t FFileSize = 0;
    // Where the handle maps the file: closed after it.
    std::unique_ptr<LeasedFile> FLease;
};

}  // namespace cli
