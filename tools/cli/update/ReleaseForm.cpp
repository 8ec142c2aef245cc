/*
 * Tells a release's form from its first bytes, and for gzip, xz and zip streams the one database
 * it holds into a BodySink through libarchive. The library is opened with dlopen on first use and
 * its functions are looked up once into a static table, so a run that never unpacks never loads
 * it. Unpack enables only the filter or format that FormOf reported and reads a compressed stream
 * as one entry. For a zip it copies exactly one regular member named *.dat. Every path checks the
 * size cap on the unpacked bytes before writing them.
 */
#include "ReleaseForm.h"

#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#ifndef NORRITH_LIBARCHIVE
// The library's file name, which a build may set to another.
#define NORRITH_LIBARCHIVE "libarchive.so.13"
#endif

namespace cli::update {
namespace {

// libarchive, loaded only when a compressed release comes: with the
// libraries it needs (libxml2 and ICU among them) it would double what a
// run that finds the release unchanged spends in the loader.
struct Libarchive {
    // Each member has the type of the libarchive function it stands for, so calls through it are
    // checked against the headers.
    decltype(&archive_read_new) read_new;
    decltype(&archive_read_free) read_free;
    decltype(&archive_read_support_format_zip) support_format_zip;
    decltype(&archive_read_support_format_raw) support_format_raw;
    decltype(&archive_read_support_filter_gzip) support_filter_gzip;
    decltype(&archive_read_support_filter_xz) support_filter_xz;
    decltype(&archive_read_open_fd) open_fd;
    decltype(&archive_read_next_header) next_header;
    decltype(&archive_read_data_block) data_block;
    decltype(&archive_error_string) error_string;
    decltype(&archive_entry_pathname) entry_pathname;
    decltype(&archive_entry_filetype) entry_filetype;
};

template <typename Function>
void Resolve(void* library, const char* name, Function& function) {
    // dlsym's void* is converted to the member's function pointer type; a missing symbol fails the
    // unpack and names that symbol.
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (function == nullptr) throw UnpackError(std::string("cannot unpack: " NORRITH_LIBARCHIVE " lacks ") + name);
}

const Libarchive& LoadLibarchive() {
    // A function-local static is initialised once, on the first call, even across threads; when
    // the lambda throws, the next call tries again.
    static const Libarchive loaded = [] {
        // RTLD_NOW resolves every symbol at load, so a broken library fails here and not in the
        // middle of an unpack; RTLD_LOCAL keeps its symbols out of the global scope.
        void* library = ::dlopen(NORRITH_LIBARCHIVE, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            // dlerror may return null, and then the message ends after the library name.
            const char* why = ::dlerror();
            throw UnpackError(std::string("cannot unpack: cannot load " NORRITH_LIBARCHIVE) + (why ? ": " : "") +
                              (why ? why : ""));
        }
        Libarchive l{};
        Resolve(library, "archive_read_new", l.read_new);
        Resolve(library, "archive_read_free", l.read_free);
        Resolve(library, "archive_read_support_format_zip", l.support_format_zip);
        Resolve(library, "archive_read_support_format_raw", l.support_format_raw);
        Resolve(library, "archive_read_support_filter_gzip", l.support_filter_gzip);
        Resolve(library, "archive_read_support_filter_xz", l.support_filter_xz);
        Resolve(library, "archive_read_open_fd", l.open_fd);
        Resolve(library, "archive_read_next_header", l.next_header);
        Resolve(library, "archive_read_data_block", l.data_block);
        Resolve(library, "archive_error_string", l.error_string);
        Resolve(library, "archive_entry_pathname", l.entry_pathname);
        Resolve(library, "archive_entry_filetype", l.entry_filetype);
        return l;  // the library stays loaded for the process
    }();
    return loaded;
}

// Frees the reader through the loaded table, since no libarchive symbol is linked directly.
struct ArchiveDeleter {
    const Libarchive* Library;
    void operator()(archive* a) const { Library->read_free(a); }
};

bool EndsWithDat(const char* name) {
    const std::size_t n = std::strlen(name);
    if (n < 4) return false;
    const char* end = name + n - 4;
    // ORing with 0x20 folds ASCII upper case to lower, so "GEO.DAT" and "geo.Dat" both match; only
    // the last four characters count.
    return end[0] == '.' && (end[1] | 0x20) == 'd' && (end[2] | 0x20) == 'a' && (end[3] | 0x20) == 't';
}

std::string LibraryReason(const Libarchive& la, archive* a) {
    const char* text = la.error_string(a);
    // When the library gives no text, a fixed reason is used.
    return text != nullptr ? text : "cannot be read";
}

// Copies the data of the entry just read to `out`, capped.
void CopyEntry(const Libarchive& la, archive* a, BodySink& out, uint64_t maxSize, const char* form) {
    // The bytes written so far, checked against each block's offset and against the cap.
    uint64_t written = 0;
    for (;;) {
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int r = la.data_block(a, &block, &size, &offset);
        // ARCHIVE_EOF ends the entry normally; ARCHIVE_WARN still delivers its block.
        if (r == ARCHIVE_EOF) return;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
            throw UnpackError(std::string("the ") + form + " release cannot be unpacked: " + LibraryReason(la, a));
        // Zip members may leave holes: the offset says where a block lies.
        if (static_cast<uint64_t>(offset) != written)
            throw UnpackError(std::string("the ") + form + " release holds a sparse member");
        // The cap counts unpacked bytes: with maxSize 100 and 90 already written, a 20-byte block
        // fails before any of it is written.
        if (written + size > maxSize)
            throw UnpackError(std::string("too large: the ") + form + " release unpacks to more than " +
                              std::to_string(maxSize) + " bytes (--max-size)");
        std::string why;
        // A sink's refusal becomes an UnpackError with the sink's own reason.
        if (!out.Write(static_cast<const char*>(block), size, why)) throw UnpackError(why);
        written += size;
    }
}

}  // namespace

ReleaseForm FormOf(int fd) {
    unsigned char head[6] = {};
    // pread leaves the file position alone; a short or failed read leaves fewer bytes to compare,
    // and the file is taken as Plain.
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    if (n >= 2 && head[0] == 0x1f && head[1] == 0x8b) return ReleaseForm::Gzip;
    if (n >= 6 && std::memcmp(head, "\xfd" "7zXZ\0", 6) == 0) return ReleaseForm::Xz;
    if (n >= 4 && std::memcmp(head, "PK\x03\x04", 4) == 0) return ReleaseForm::Zip;
    return ReleaseForm::Plain;
}

const char* NameOf(ReleaseForm form) {
    switch (form) {
        case ReleaseForm::Gzip: return "gzip";
        case ReleaseForm::Xz: return "xz";
        case ReleaseForm::Zip: return "zip";
        case ReleaseForm::Plain: break;
    }
    return "plain";
}

void Unpack(int fd, ReleaseForm form, BodySink& out, uint64_t maxSize) {
    const Libarchive& la = LoadLibarchive();
    std::unique_ptr<archive, ArchiveDeleter> reader(la.read_new(), ArchiveDeleter{&la});
    // A null reader from read_new is reported as out of memory.
    if (!reader) throw std::bad_alloc();
    archive* a = reader.get();
    // Only what the first bytes said: a gzip holding a tar is no release.
    if (form == ReleaseForm::Zip) {
        // A zip gets the zip format alone; gzip and xz get their one filter plus the raw format,
        // which presents the whole decompressed stream as a single entry.
        la.support_format_zip(a);
    } else {
        if (form == ReleaseForm::Gzip) la.support_filter_gzip(a);
        if (form == ReleaseForm::Xz) la.support_filter_xz(a);
        la.support_format_raw(a);
    }
    const char* name = NameOf(form);
    // libarchive reads from the descriptor's current position, in 64 KiB blocks, so the position
    // is first set back to 0.
    if (::lseek(fd, 0, SEEK_SET) != 0 || la.open_fd(a, fd, 64 * 1024) != ARCHIVE_OK)
        throw UnpackError(std::string("the ") + name + " release cannot be read: " + LibraryReason(la, a));

    if (form != ReleaseForm::Zip) {
        archive_entry* entry = nullptr;
        // The raw format yields a single header; anything but ARCHIVE_OK fails.
        if (la.next_header(a, &entry) != ARCHIVE_OK)
            throw UnpackError(std::string("the ") + name + " release cannot be unpacked: " + LibraryReason(la, a));
        CopyEntry(la, a, out, maxSize, name);
        return;
    }
    // Every member is walked, so a second .dat member fails the release even after the first one
    // was copied.
    int found = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = la.next_header(a, &entry);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
            throw UnpackError("the zip release cannot be unpacked: " + LibraryReason(la, a));
        const char* member = la.entry_pathname(entry);
        // Directories, links and members whose names do not end in .dat are skipped, and their
        // data is never read.
        if (la.entry_filetype(entry) != AE_IFREG || member == nullptr || !EndsWithDat(member)) continue;
        if (++found > 1) throw UnpackError("the zip release holds more than one .dat member");
        CopyEntry(la, a, out, maxSize, name);
    }
    // A zip with no matching member fails only after the whole walk.
    if (found == 0) throw UnpackError("the zip release holds no .dat member");
}

}  // namespace cli::update
