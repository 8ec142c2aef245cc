#include "image/ImageSource.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "image/Database.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace norrith {
namespace {

using TKind = ENorrithLoadError::Kind;

// The reason given when the file ends before the size the system gave for
// it: no call failed, and a caller of the handle functions finds an errno.
#if defined(_WIN32)
constexpr int kEndedEarly = 0;
#else
constexpr int kEndedEarly = EIO;
#endif

[[noreturn]] void Fail(TKind kind, const std::string& message, int systemError = 0) {
    throw TLoadFailure(kind, message, systemError);
}

[[noreturn]] void FailToOpen(const char* path, int systemError) {
    Fail(TKind::CannotOpen, std::string("Cannot open file ") + path, systemError);
}

// The file being loaded, open for reading until the object goes.
class TFileReader {
public:
    explicit TFileReader(const char* path);
#if !defined(_WIN32)
    // The file open at `descriptor`, which stays the caller's; `name` for
    // the errors.
    TFileReader(int descriptor, const char* name);
#endif
    ~TFileReader();
    TFileReader(const TFileReader&) = delete;
    TFileReader& operator=(const TFileReader&) = delete;

    int64_t Size() const;                        // -1 when it cannot be had, and errno says why
    size_t Read(uint8_t* buffer, size_t count);  // 0 at the end or on an error
    // Why the last Read gave 0: the errno of a failed read, or kEndedEarly.
    int ReadFailure() const { return FReadFailure; }
#if !defined(_WIN32)
    int Descriptor() const { return FHandle; }
#endif

private:
#if defined(_WIN32)
    HANDLE FHandle;
#else
    void RequireRegular(const char* name);
    int FHandle;
    bool FOwned = true;
#endif
    int FReadFailure = kEndedEarly;
};

#if defined(_WIN32)
TFileReader::TFileReader(const char* path) {
    // Others may read the file while we do, nobody may write it.
    FHandle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (FHandle == INVALID_HANDLE_VALUE) FailToOpen(path, 0);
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
    if (FHandle < 0) FailToOpen(path, errno);
    RequireRegular(path);
}

TFileReader::TFileReader(int descriptor, const char* name) : FHandle(descriptor), FOwned(false) {
    RequireRegular(name);
}

void TFileReader::RequireRegular(const char* name) {
    struct stat info;
    const bool known = fstat(FHandle, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        // What reading it would have said: EISDIR for a folder; for a FIFO
        // or a device, which is no file to read whole, EINVAL.
        const int why = !known ? errno : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        if (FOwned) close(FHandle);
        FailToOpen(name, why);
    }
}

TFileReader::~TFileReader() {
    if (FOwned) close(FHandle);
}

int64_t TFileReader::Size() const {
    struct stat info;
    return fstat(FHandle, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

size_t TFileReader::Read(uint8_t* buffer, size_t count) {
    for (;;) {
        const ssize_t got = read(FHandle, buffer, count);
        if (got < 0 && errno == EINTR) continue;
        FReadFailure = got < 0 ? errno : kEndedEarly;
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
    if (!image.Bytes) Fail(TKind::OutOfMemory, "Out of memory while expanding memory stream");
    std::fill_n(image.Bytes.get() + image.Size, kImagePadding, uint8_t{0});
}

bool HeaderOfSizePasses(const uint8_t* header, int64_t size) {
    int32_t firstIndex, lastIndex;
    return HeaderPasses(header, size, firstIndex, lastIndex);
}

// The start of a file being loaded, read before anything else.
struct THeaderRead {
    uint8_t Bytes[kHeaderSize] = {};
    size_t Length = 0;     // fewer than kHeaderSize only for a shorter file
    int64_t FileSize = 0;  // -1 when the header breaks a rule
};

// The file's size and header, checked; raises where ReadFileImage says.
THeaderRead ReadCheckedHeader(TFileReader& file, const char* path) {
    THeaderRead header;
    const int64_t size = file.Size();
    if (size < 0) {
        const int why = errno;
        Fail(TKind::ReadError, "Stream read error", why);
    }
    if (size > kMaxFileSize) Fail(TKind::TooLarge, std::string("File too large: ") + path);
    header.Length = std::min<size_t>(kHeaderSize, static_cast<size_t>(size));
    if (ReadFully(file, header.Bytes, header.Length) != header.Length)
        Fail(TKind::ReadError, "Stream read error", file.ReadFailure());
    header.FileSize = HeaderOfSizePasses(header.Bytes, size) ? size : -1;
    return header;
}

// The whole file into a block of our own, after its header.
void ReadRest(TFileReader& file, const THeaderRead& header, TDatabaseImage& image) {
    AllocateImage(image, header.FileSize);
    std::copy_n(header.Bytes, header.Length, image.Bytes.get());
    const size_t rest = static_cast<size_t>(image.Size) - header.Length;
    if (ReadFully(file, image.Bytes.get() + header.Length, rest) != rest)
        Fail(TKind::ReadError, "Stream read error", file.ReadFailure());
}

#if defined(__linux__)
// The file's pages themselves, read-only, with the padding on zero pages of
// our own after them; false, with nothing mapped, where the system will not.
bool MapRest(const TFileReader& file, int64_t size, TDatabaseImage& image, const TMappedPages& mapped) {
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t fileBytes = static_cast<size_t>(size);
    const size_t span = (fileBytes + kImagePadding + page - 1) / page * page;
    void* area = mmap(nullptr, span, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return false;
    if (mmap(area, fileBytes, PROT_READ, MAP_SHARED | MAP_FIXED, file.Descriptor(), 0) == MAP_FAILED) {
        munmap(area, span);
        return false;
    }
    image.Size = static_cast<int32_t>(size);
    image.Bytes = TBlock(static_cast<uint8_t*>(area), TImageRelease{span, false});
    if (mapped) mapped(area, span);
    return true;
}
#endif

}  // namespace

bool ReadFileImage(const char* path, TDatabaseImage& image, void (*opened)()) {
    TFileReader file(path);
    if (opened) opened();
    const THeaderRead header = ReadCheckedHeader(file, path);
    if (header.FileSize < 0) return false;
    ReadRest(file, header, image);
    return true;
}

#if !defined(_WIN32)
bool MapFileImage(int descriptor, const char* name, TDatabaseImage& image, const TMappedPages& mapped) {
    TFileReader file(descriptor, name);
    const THeaderRead header = ReadCheckedHeader(file, name);
    if (header.FileSize < 0) return false;
#if defined(__linux__)
    if (MapRest(file, header.FileSize, image, mapped)) return true;
#endif
    ReadRest(file, header, image);
    return true;
}
#endif

bool CopyMemoryImage(const void* bytes, size_t size, const char* name, TDatabaseImage& image) {
    if (size > static_cast<uint64_t>(kMaxFileSize)) Fail(TKind::TooLarge, std::string("File too large: ") + name);
    if (size < kHeaderSize || !bytes) return false;
    if (!HeaderOfSizePasses(static_cast<const uint8_t*>(bytes), static_cast<int64_t>(size))) return false;
    AllocateImage(image, static_cast<int64_t>(size));
    std::copy_n(static_cast<const uint8_t*>(bytes), size, image.Bytes.get());
    return true;
}

}  // namespace norrith
