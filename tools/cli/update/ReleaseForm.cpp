#include "ReleaseForm.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

namespace cli::update {
namespace {

struct ArchiveDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};

bool EndsWithDat(const char* name) {
    const std::size_t n = std::strlen(name);
    if (n < 4) return false;
    const char* end = name + n - 4;
    return end[0] == '.' && (end[1] | 0x20) == 'd' && (end[2] | 0x20) == 'a' && (end[3] | 0x20) == 't';
}

std::string LibraryReason(archive* a) {
    const char* text = archive_error_string(a);
    return text != nullptr ? text : "cannot be read";
}

// Copies the data of the entry just read to `out`, capped.
void CopyEntry(archive* a, BodySink& out, uint64_t maxSize, const char* form) {
    uint64_t written = 0;
    for (;;) {
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int r = archive_read_data_block(a, &block, &size, &offset);
        if (r == ARCHIVE_EOF) return;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
            throw UnpackError(std::string("the ") + form + " release cannot be unpacked: " + LibraryReason(a));
        // Zip members may leave holes: the offset says where a block lies.
        if (static_cast<uint64_t>(offset) != written)
            throw UnpackError(std::string("the ") + form + " release holds a sparse member");
        if (written + size > maxSize)
            throw UnpackError(std::string("too large: the ") + form + " release unpacks to more than " +
                              std::to_string(maxSize) + " bytes (--max-size)");
        std::string why;
        if (!out.Write(static_cast<const char*>(block), size, why)) throw UnpackError(why);
        written += size;
    }
}

}  // namespace

ReleaseForm FormOf(int fd) {
    unsigned char head[6] = {};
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
    std::unique_ptr<archive, ArchiveDeleter> reader(archive_read_new());
    if (!reader) throw std::bad_alloc();
    archive* a = reader.get();
    // Only what the first bytes said: a gzip holding a tar is no release.
    if (form == ReleaseForm::Zip) {
        archive_read_support_format_zip(a);
    } else {
        if (form == ReleaseForm::Gzip) archive_read_support_filter_gzip(a);
        if (form == ReleaseForm::Xz) archive_read_support_filter_xz(a);
        archive_read_support_format_raw(a);
    }
    const char* name = NameOf(form);
    if (::lseek(fd, 0, SEEK_SET) != 0 || archive_read_open_fd(a, fd, 64 * 1024) != ARCHIVE_OK)
        throw UnpackError(std::string("the ") + name + " release cannot be read: " + LibraryReason(a));

    if (form != ReleaseForm::Zip) {
        archive_entry* entry = nullptr;
        if (archive_read_next_header(a, &entry) != ARCHIVE_OK)
            throw UnpackError(std::string("the ") + name + " release cannot be unpacked: " + LibraryReason(a));
        CopyEntry(a, out, maxSize, name);
        return;
    }
    int found = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
            throw UnpackError("the zip release cannot be unpacked: " + LibraryReason(a));
        const char* member = archive_entry_pathname(entry);
        if (archive_entry_filetype(entry) != AE_IFREG || member == nullptr || !EndsWithDat(member)) continue;
        if (++found > 1) throw UnpackError("the zip release holds more than one .dat member");
        CopyEntry(a, out, maxSize, name);
    }
    if (found == 0) throw UnpackError("the zip release holds no .dat member");
}

}  // namespace cli::update
