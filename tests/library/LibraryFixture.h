// Test helpers: databases built byte by byte or by the writer, written to a
// temporary file and loaded through the real library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QQWryWriter.h"
#include "norrith.h"

namespace testdb {

// Little-endian byte strings for building files by hand.
std::string U32(uint32_t v);
std::string U24(uint32_t v);
std::string Header(uint32_t firstIndex, uint32_t lastIndex);
std::string Entry(uint32_t startIp, uint32_t recordOffset);
uint32_t Ip(int a, int b, int c, int d);  // numeric address, first octet high
uint32_t Arg(int a, int b, int c, int d); // SearchIP's argument, first octet low

// The 39-byte example file: two records covering the whole address space.
std::string WorkedFile();

// A file in a fresh temporary folder, removed with the object.
class TempFile {
public:
    explicit TempFile(const std::string& bytes, const std::string& name = "db.dat");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return FPath; }

private:
    std::filesystem::path FDir;
    std::string FPath;
};

// Writes `bytes` to a temporary file and loads it.
bool Load(const std::string& bytes);
bool Load(const std::vector<qqwry::WriterRecord>& records);

}  // namespace testdb
