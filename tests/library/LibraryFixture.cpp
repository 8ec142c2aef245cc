/*
 * Builds hand-made database files from little-endian byte strings, writes bytes to a file in a
 * fresh temporary folder per TempFile, and loads them through LoadQQWry. Load's file lives only
 * for the call, because the TempFile removes its folder when it goes out of scope.
 */
#include "LibraryFixture.h"

#include <atomic>
#include <fstream>
#include <unistd.h>

namespace testdb {

std::string U32(uint32_t v) {
    std::string s(4, '\0');
    // Least significant byte first: U32(0x01020304) gives 04 03 02 01.
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// Only the low three bytes are kept, so an offset of 2^24 or more loses its top byte.
std::string U24(uint32_t v) { return U32(v).substr(0, 3); }

std::string Header(uint32_t firstIndex, uint32_t lastIndex) { return U32(firstIndex) + U32(lastIndex); }

std::string Entry(uint32_t startIp, uint32_t recordOffset) { return U32(startIp) + U24(recordOffset); }

uint32_t Ip(int a, int b, int c, int d) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(b) << 16 |
           static_cast<uint32_t>(c) << 8 | static_cast<uint32_t>(d);
}

// Reverses Ip: Arg(1, 2, 3, 4) is 0x04030201, while Ip(1, 2, 3, 4) is 0x01020304.
uint32_t Arg(int a, int b, int c, int d) {
    return static_cast<uint32_t>(d) << 24 | static_cast<uint32_t>(c) << 16 |
           static_cast<uint32_t>(b) << 8 | static_cast<uint32_t>(a);
}

std::string WorkedFile() {
    using namespace std::string_literals;
    // 8 header bytes, then record 1 (8 bytes at 8) and record 2 (9 bytes at 16), put the first
    // entry at 25 and the second at 32, so the file is 25 + 2 × 7 = 39 bytes.
    return Header(25, 32) +
           U32(0x00FFFFFF) + "X\0Y\0"s +        // record 1 at 8
           U32(0xFFFFFFFF) + "\x02\x0C\0\0\0"s +  // record 2 at 16: Region -> offset 12
           Entry(0x00000000, 8) + Entry(0x01000000, 16);
}

TempFile::TempFile(const std::string& bytes, const std::string& name) {
    // The process id and a shared counter give each TempFile its own folder, even across threads.
    static std::atomic<int> counter{0};
    FDir = std::filesystem::temp_directory_path() /
           ("norrith-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(FDir);
    FPath = (FDir / name).string();
    std::ofstream(FPath, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TempFile::~TempFile() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(FDir, ec);
}

bool Load(const std::string& bytes) {
    TempFile file(bytes);
    return LoadQQWry(file.Path().c_str());
}

bool Load(const std::vector<qqwry::WriterRecord>& records) { return Load(qqwry::BuildDatabase(records)); }

}  // namespace testdb
