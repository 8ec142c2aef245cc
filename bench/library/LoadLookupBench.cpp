// Getting ready to answer, each beside its plain reference: a load and the
// first lookups beside read(), a handle's open and first lookups in turns
// with read(), a UTF-8 handle's open in turns with a GBK one's, lookups in an
// unordered file beside a scan, and a file with a bad header refused beside
// opening it.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchDatabase.h"
#include "LookupTurns.h"
#include "QQWryWriter.h"
#include "RandomAddresses.h"
#include "norrith.h"

namespace {

void BM_PlainRead(benchmark::State& state) {
    const std::string& path = bench::BenchDatabasePath();
    for (auto _ : state) benchmark::DoNotOptimize(bench::ReadWhole(path).get());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bench::BenchDatabaseBytes().size()));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMicrosecond);

// A load and `state.range(0)` lookups of different addresses: the first
// lookups are all a one-shot caller makes.
void BM_LoadThenLookups(benchmark::State& state) {
    const std::string& path = bench::BenchDatabasePath();
    const auto lookups = static_cast<uint32_t>(state.range(0));
    uint32_t address = 0x08080808;
    for (auto _ : state) {
        if (!LoadQQWry(path.c_str())) state.SkipWithError("the database did not load");
        for (uint32_t i = 0; i < lookups; ++i) benchmark::DoNotOptimize(SearchIP(address += 0x01000193u));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bench::BenchDatabaseBytes().size()));
}
BENCHMARK(BM_LoadThenLookups)->ArgName("lookups")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// norrith_open of the lookup database with flags state.range(0) and
// state.range(1) lookups of different addresses, in turns with a plain read
// of the file; closing is not counted. The first lookup scans, the second
// prepares what the rest use.
void BM_OpenThenLookups(benchmark::State& state) {
    const std::string& path = bench::LookupDatabasePath();
    const auto flags = static_cast<unsigned>(state.range(0));
    const auto lookups = static_cast<uint32_t>(state.range(1));
    uint32_t address = 0x08080808;
    double own = 0, read = 0;
    for (auto _ : state) {
        const double t0 = bench::ThreadSeconds();
        norrith_db* db = nullptr;
        if (norrith_open(path.c_str(), flags, &db, nullptr, 0) != NORRITH_OK) state.SkipWithError("the database did not open");
        norrith_record r;
        for (uint32_t i = 0; i < lookups; ++i) benchmark::DoNotOptimize(norrith_lookup(db, address += 0x01000193u, &r));
        const double t1 = bench::ThreadSeconds();
        norrith_close(db);
        const double t2 = bench::ThreadSeconds();
        benchmark::DoNotOptimize(bench::ReadWhole(path).get());
        const double t3 = bench::ThreadSeconds();
        state.SetIterationTime(t1 - t0);
        own += t1 - t0;
        read += t3 - t2;
    }
    state.counters["x_plain_read"] = own / read;
}
BENCHMARK(BM_OpenThenLookups)
    ->ArgNames({"utf8", "lookups"})
    ->ArgsProduct({{NORRITH_GBK, NORRITH_UTF8}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A UTF-8 handle's open in turns with a GBK handle's, each closed after: on
// the lookup database, and (layout 1) on one whose records mostly share
// their texts through redirects.
void BM_OpenUtf8AgainstGbk(benchmark::State& state) {
    const std::string& path = state.range(0) == 0 ? bench::LookupDatabasePath()
                                                  : bench::BenchDatabasePath(bench::BenchLayout::SharedPairs);
    double utf8 = 0, gbk = 0;
    for (auto _ : state) {
        double seconds[2];
        for (const unsigned flags : {NORRITH_UTF8, NORRITH_GBK}) {
            const double t0 = bench::ThreadSeconds();
            norrith_db* db = nullptr;
            if (norrith_open(path.c_str(), flags, &db, nullptr, 0) != NORRITH_OK) state.SkipWithError("the database did not open");
            norrith_close(db);
            seconds[flags] = bench::ThreadSeconds() - t0;
        }
        state.SetIterationTime(seconds[NORRITH_UTF8]);
        utf8 += seconds[NORRITH_UTF8];
        gbk += seconds[NORRITH_GBK];
    }
    const double opens = static_cast<double>(state.iterations());
    state.counters["utf8_ms"] = utf8 / opens * 1e3;
    state.counters["gbk_ms"] = gbk / opens * 1e3;
    state.counters["x_gbk"] = utf8 / gbk;
}
BENCHMARK(BM_OpenUtf8AgainstGbk)->ArgName("layout")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

std::string Named(char letter, int number) {
    std::string name(1, letter);
    name += std::to_string(number);
    return name;
}

// 600,000 disjoint ranges covering the address space, in shuffled index order.
std::string UnorderedFileBytes() {
    constexpr int kRecords = 600000;
    std::vector<qqwry::WriterRecord> records(kRecords);
    const uint64_t step = (uint64_t{1} << 32) / kRecords;
    for (int i = 0; i < kRecords; ++i) {
        const uint64_t start = i * step;
        const uint64_t end = i + 1 == kRecords ? 0xFFFFFFFFu : start + step - 1;
        records[static_cast<size_t>(i)] = {static_cast<uint32_t>(start), static_cast<uint32_t>(end),
                                           Named('R', i % 1000), Named('O', i % 7)};
    }
    std::shuffle(records.begin(), records.end(), std::mt19937(3));
    return qqwry::BuildDatabase(records);
}

const bench::TBenchFile& UnorderedFile() {
    static const bench::TBenchFile file(UnorderedFileBytes());
    return file;
}

void LoadUnordered() {
    if (!LoadQQWry(UnorderedFile().Path().c_str())) throw std::runtime_error("the unordered file did not load");
}

// Lookups once the unordered file is prepared.
void BM_SearchIPUnordered(benchmark::State& state) {
    LoadUnordered();
    const auto addresses = bench::RandomAddresses();
    benchmark::DoNotOptimize(SearchIP(addresses[0]));
    benchmark::DoNotOptimize(SearchIP(addresses[1]));
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(SearchIP(addresses[i++ & 0xFFFF]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SearchIPUnordered)->Unit(benchmark::kNanosecond);

// The plain lookup in an unordered file: every record in index order with
// quick fetches until a range holds the address.
void BM_SearchIPUnorderedReferenceScan(benchmark::State& state) {
    LoadUnordered();
    const auto addresses = bench::RandomAddresses();
    const int32_t count = GetIPCount();
    size_t i = 0;
    for (auto _ : state) {
        const uint32_t a = addresses[i++ & 0xFFFF];
        const uint32_t numeric = __builtin_bswap32(a);
        for (int32_t j = 1; j <= count; ++j) {
            const TIPInfoRec* r = GetIPInfoRec(j, 1);
            if (r->StartIP <= numeric && numeric <= r->EndIP) {
                benchmark::DoNotOptimize(GetIPInfoRec(j, 0));
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SearchIPUnorderedReferenceScan)->Unit(benchmark::kMicrosecond);

// The one-time preparation of the unordered file: a load and two lookups,
// beside the same load and no lookup.
void BM_LoadUnorderedThenLookups(benchmark::State& state) {
    const auto lookups = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        LoadUnordered();
        for (uint32_t i = 0; i < lookups; ++i) benchmark::DoNotOptimize(SearchIP(0x08080808u + i));
    }
}
BENCHMARK(BM_LoadUnorderedThenLookups)->ArgName("lookups")->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// A sparse file of 2^31 - 1 bytes whose header fails the checks: the index
// may not begin at 8.
class TBadHeaderFile : public bench::TBenchFile {
public:
    TBadHeaderFile() : TBenchFile(std::string("\x08\0\0\0\x0F\0\0\0", 8)) {
        std::filesystem::resize_file(Path(), 0x7FFFFFFF);
    }
};

void BM_RefuseBadHeaderOfLargeFile(benchmark::State& state) {
    static const TBadHeaderFile file;
    for (auto _ : state)
        if (LoadQQWry(file.Path().c_str())) state.SkipWithError("a bad header was taken");
}
BENCHMARK(BM_RefuseBadHeaderOfLargeFile)->Unit(benchmark::kMicrosecond);

// The floor: opening and closing the same file.
void BM_OpenAndClose(benchmark::State& state) {
    static const TBadHeaderFile file;
    for (auto _ : state) close(open(file.Path().c_str(), O_RDONLY));
}
BENCHMARK(BM_OpenAndClose)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
