#include "ImageSource.h"

#include <algorithm>
#include <string>

#include "Database.h"
#include "norrith.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace norrith {
namespace {

[[noreturn]] void Fail(ENorrithLoadError::Kind kind, const std::string& message) {
    throw ENorrithLoadError(kind, message);
}

[[noreturn]] void FailToOpen(const char* path) {
    Fail(ENorrithLoadError::Kind::CannotOpen, std::string("Cannot open file ") + path);
}

// The file being loaded, open for reading until the object goes.
class TFileReader {
public:
    explicit TFileReader(const char* path);
    ~TFileReader();
    TFileReader(const TFileReader&) = delete;
    TFileReader& operator=(const TFileReader&) = delete;

    int64_t Size() const;                        // -1 when it cannot be had
    size_t Read(uint8_t* buffer, size_t count);  // 0 at the end or on an error

private:
#if defined(_WIN32)
    HANDLE FHandle;
#else
    int FHandle;
#endif
};

#if defined(_WIN32)
TFileReader::TFileReader(const char* path) {
    // Others may read the file while we do, nobody may write it.
    FHandle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (FHandle == INVALID_HANDLE_VALUE) FailToOpen(path);
}

TFileReader::~TFileReader() { CloseHandle(FHandle); }

int64_t TFileReader::Size() const {
    LARGE_INTEGER size;
    return GetFileSizeEx(FHandle, &size) ? size.QuadPart : -1;
}

size_t TFileReader::Read(uint8_t* buffer, size_t count) {
    DWORD got = 0;
    const auto chunk = static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
    return ReadFile(FHandle, buffer, chunk, &got, nullptr) ? got : 0;
}
#else
TFileReader::TFileReader(const char* path) {
    // O_NONBLOCK so that opening a FIFO cannot wait for a writer; only
    // regular files are read.
    FHandle = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (FHandle < 0) FailToOpen(path);
    struct stat info;
    if (fstat(FHandle, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(FHandle);
        FailToOpen(path);
    }
}

TFileReader::~TFileReader() { close(FHandle); }

int64_t TFileReader::Size() const {
    struct stat info;
    return fstat(FHandle, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

size_t TFileReader::Read(uint8_t* buffer, size_t count) {
    for (;;) {
        const ssize_t got = read(FHandle, buffer, count);
        if (got < 0 && errno == EINTR) continue;
        return got > 0 ? static_cast<size_t>(got) : 0;
    }
}
#endif

// Reads `count` bytes, fewer only at the end of the file; raises when the
// file cannot be read.
size_t ReadFully(TFileReader& file, uint8_t* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        const size_t got = file.Read(buffer + done, count - done);
        if (got == 0) break;
        done += got;
    }
    return done;
}

// Room for a file of `size` bytes and the padding, the header already in.
void AllocateImage(TDatabaseImage& image, int64_t size) {
    image.Size = static_cast<int32_t>(size);
    image.Bytes = AllocateBlock(static_cast<size_t>(image.Size) + kImagePadding, true);
    if (!image.Bytes) Fail(ENorrithLoadError::Kind::OutOfMemory, "Out of memory while expanding memory stream");
    std::fill_n(image.Bytes.get() + image.Size, kImagePadding, uint8_t{0});
}

bool HeaderOfSizePasses(const uint8_t* header, int64_t size) {
    int32_t firstIndex, lastIndex;
    return HeaderPasses(header, size, firstIndex, lastIndex);
}

}  // namespace

bool ReadFileImage(const char* path, TDatabaseImage& image, void (*opened)()) {
    TFileReader file(path);
    if (opened) opened();
    const int64_t size = file.Size();
    if (size < 0) Fail(ENorrithLoadError::Kind::ReadError, "Stream read error");
    if (size > kMaxFileSize) Fail(ENorrithLoadError::Kind::TooLarge, std::string("File too large: ") + path);
    uint8_t header[kHeaderSize] = {};
    const size_t headerBytes = std::min<size_t>(kHeaderSize, static_cast<size_t>(size));
    if (ReadFully(file, header, headerBytes) != headerBytes) Fail(ENorrithLoadError::Kind::ReadError, "Stream read error");
    if (!HeaderOfSizePasses(header, size)) return false;

    AllocateImage(image, size);
    std::copy_n(header, headerBytes, image.Bytes.get());
    const size_t rest = static_cast<size_t>(image.Size) - headerBytes;
    if (ReadFully(file, image.Bytes.get() + headerBytes, rest) != rest)
        Fail(ENorrithLoadError::Kind::ReadError, "Stream read error");
    return true;
}

bool CopyMemoryImage(const void* bytes, size_t size, const char* name, TDatabaseImage& image) {
    if (size > static_cast<uint64_t>(kMaxFileSize)) Fail(ENorrithLoadError::Kind::TooLarge, std::string("File too large: ") + name);
    if (size < kHeaderSize || !bytes) return false;
    if (!HeaderOfSizePasses(static_cast<const uint8_t*>(bytes), static_cast<int64_t>(size))) return false;
    AllocateImage(image, static_cast<int64_t>(size));
    std::copy_n(static_cast<const uint8_t*>(bytes), size, image.Bytes.get());
    return true;
}

}  // namespace norrith
