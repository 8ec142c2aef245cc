// Load, fetch, lookup and search on a half-million-record database, each
// beside a plain reference: read(), a scan from the first-octet entry, and
// for search memmem (in SearchBench.cpp, of the same program).
#include <benchmark/benchmark.h>

#include <cstring>
#include <fcntl.h>
#include <memory>
#include <algorithm>
#include <unistd.h>
#include <vector>

#include "BenchDatabase.h"
#include "RandomAddresses.h"
#include "norrith.h"

namespace {

void EnsureLoaded() { bench::LoadBenchFile(bench::BenchDatabasePath()); }

// The file read into a new block while the previous one is still held, as a
// loader that keeps the old database until the new file is whole must do.
// The read alone, BM_PlainRead, is in load_lookup_bench.
void BM_PlainReadKeepingThePrevious(benchmark::State& state) {
    const std::string& path = bench::BenchDatabasePath();
    std::unique_ptr<char[]> previous;
    for (auto _ : state) {
        std::unique_ptr<char[]> buffer = bench::ReadWhole(path);
        benchmark::DoNotOptimize(buffer.get());
        previous = std::move(buffer);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bench::BenchDatabaseBytes().size()));
}
BENCHMARK(BM_PlainReadKeepingThePrevious)->Unit(benchmark::kMillisecond);

void BM_LoadQQWry(benchmark::State& state) {
    const std::string& path = bench::BenchDatabasePath();
    for (auto _ : state) benchmark::DoNotOptimize(LoadQQWry(path.c_str()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bench::BenchDatabaseBytes().size()));
}
BENCHMARK(BM_LoadQQWry)->Unit(benchmark::kMillisecond);

// Every record with its texts, in order; time per record.
void BM_FetchEveryRecordWithTexts(benchmark::State& state) {
    EnsureLoaded();
    const int32_t count = GetIPCount();
    for (auto _ : state)
        for (int32_t i = 1; i <= count; ++i) benchmark::DoNotOptimize(GetIPInfoRec(i, 0)->Org);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FetchEveryRecordWithTexts)->Unit(benchmark::kMillisecond);

void BM_SearchIP(benchmark::State& state) {
    EnsureLoaded();
    const auto addresses = bench::RandomAddresses();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(SearchIP(addresses[i++ & 0xFFFF]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SearchIP);

// The plain lookup: scan from the first record of the address's first octet
// with quick fetches until a range holds it.
class TOctetScan {
public:
    TOctetScan() {
        int previous = -1;
        std::fill(std::begin(FFirst), std::end(FFirst), -1);
        for (int32_t i = 1; i <= GetIPCount(); ++i) {
            const int octet = static_cast<int>(GetIPInfoRec(i, 1)->StartIP >> 24);
            if (octet != previous) FFirst[octet] = i;
            previous = octet;
        }
    }
    TIPInfoRec* Find(uint32_t address) const {
        const uint32_t numeric = __builtin_bswap32(address);
        const int32_t first = FFirst[numeric >> 24];
        if (first == -1) return nullptr;
        for (int32_t j = first; j <= GetIPCount(); ++j) {
            TIPInfoRec* r = GetIPInfoRec(j, 1);
            if (r->StartIP <= numeric && numeric <= r->EndIP) return GetIPInfoRec(j, 0);
        }
        return nullptr;
    }

private:
    int32_t FFirst[256];
};

void BM_SearchIPReferenceOctetScan(benchmark::State& state) {
    EnsureLoaded();
    const TOctetScan scan;
    const auto addresses = bench::RandomAddresses();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(scan.Find(addresses[i++ & 0xFFFF]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SearchIPReferenceOctetScan)->Unit(benchmark::kMicrosecond);

// Every valid mode over a text no record holds; memmem over the same file
// is BM_MemmemByLayout/layout:0.
void BM_SearchRecordFullScan(benchmark::State& state) {
    EnsureLoaded();
    const auto mode = static_cast<uint8_t>(state.range(0));
    int turn = 0;
    for (auto _ : state)
        if (SearchRecord(1, bench::kAbsentTexts[turn ^= 1], mode)) state.SkipWithError("unexpected match");
    state.SetItemsProcessed(state.iterations() * GetIPCount());
}
BENCHMARK(BM_SearchRecordFullScan)
    ->ArgName("mode")
    ->Arg(smRegion)->Arg(smOrg)->Arg(smRegion | smOrg)
    ->Arg(smRegion | smExact)->Arg(smOrg | smExact)->Arg(smRegion | smOrg | smExact)
    ->Arg(smRegion | smIgnoreCase)->Arg(smOrg | smIgnoreCase)->Arg(smRegion | smOrg | smIgnoreCase)
    ->Arg(smRegion | smExact | smIgnoreCase)->Arg(smOrg | smExact | smIgnoreCase)
    ->Arg(smRegion | smOrg | smExact | smIgnoreCase)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
