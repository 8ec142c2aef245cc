// A generated database shaped like a real one: half a million ordered,
// disjoint ranges covering the address space, with GBK texts drawn from a
// few thousand places and a few hundred organisations.
#pragma once

#include <memory>
#include <string>

#include "TempFolder.h"

namespace bench {

// How the records hold their texts.
enum class BenchLayout {
    // Most records return (0x02) to a Region written once, their Org after it.
    MostlyReturns,
    // As real files share (Region, Org) pairs: about half the records move
    // (0x01) to a shared pair whose Region is written inline, a third return,
    // and the rest, 15%, hold their texts inline.
    SharedPairs,
};

// Two texts no record holds (南极洲, 南极 in GBK), so that a search for either
// scans all records. Taken in turn, each search compares the texts afresh
// instead of finding the answer the last search for the same text left.
inline constexpr const char* kAbsentTexts[2] = {"\xC4\xCF\xBC\xAB\xD6\xDE", "\xC4\xCF\xBC\xAB"};

// The last record's Org, which no other record holds: 测试站 in GBK.
inline constexpr char kLastRecordOrg[] = "\xB2\xE2\xCA\xD4\xD5\xBE";

// Path of the generated file, written once per process.
const std::string& BenchDatabasePath(BenchLayout layout = BenchLayout::MostlyReturns);

// The file's bytes.
const std::string& BenchDatabaseBytes(BenchLayout layout = BenchLayout::MostlyReturns);

// The database that lookups are measured on: 400,000 records, as many as a
// current file holds, in the MostlyReturns layout; or, with
// NORRITH_BENCH_LOOKUP=redirects in the environment, in the SharedPairs
// layout, where a lookup's texts lie behind redirects far more often: half
// the Regions behind a move, a third behind a return, the rest inline. A
// run measures one of the two, its baseline on the same file.
const std::string& LookupDatabasePath();
const std::string& LookupDatabaseBytes();
BenchLayout LookupLayout();

// The file read into a new block with plain read() calls: what a load is
// measured against.
std::unique_ptr<char[]> ReadWhole(const std::string& path);

// Loads the file at `path` unless the last call loaded it already.
void LoadBenchFile(const std::string& path);

// A file in a folder of its own, both removed when the object goes.
class TBenchFile {
public:
    explicit TBenchFile(const std::string& bytes) : FPath(FFolder.Write("bench.dat", bytes)) {}
    const std::string& Path() const { return FPath; }

private:
    TempFolder FFolder;
    std::string FPath;
};

}  // namespace bench
