// Text search and fetching beyond one scan of the benchmark database: every
// match walked, the fixed cost of one call, both record layouts beside
// memmem, and hostile files whose texts are megabytes long.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "BenchDatabase.h"
#include "norrith.h"

namespace {

using bench::BenchLayout;

std::string U32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}

// One text of `textBytes` copies of 'A', and `records` records pointing at
// evenly spaced suffixes of it (each record's EndIP is the 4 bytes before
// its suffix), then "O" as every record's Org.
std::string OneLongTextFile(uint32_t textBytes, uint32_t records) {
    const uint32_t textAt = 12;
    const uint32_t step = textBytes / records;
    std::string bytes = U32(0) + U32(0) + U32(0xFFFFFFFF) + std::string(textBytes, 'A') + std::string("\0O\0", 3);
    const auto firstIndex = static_cast<uint32_t>(bytes.size());
    for (uint32_t k = 0; k < records; ++k) {
        bytes += U32(static_cast<uint32_t>(uint64_t{k} * (uint64_t{1} << 32) / records));
        bytes += U32(textAt - 4 + k * step).substr(0, 3);
    }
    const uint32_t lastIndex = records == 1 ? firstIndex + 1 : firstIndex + (records - 1) * 7;
    bytes.replace(0, 8, U32(firstIndex) + U32(lastIndex));
    return bytes;
}

const std::string& OneLongTextPath(uint32_t megabytes, uint32_t records) {
    static std::unique_ptr<bench::TBenchFile> files[17][3];
    const int slot = records == 1 ? 0 : records == 1000 ? 1 : 2;
    auto& file = files[megabytes][slot];
    if (!file) file = std::make_unique<bench::TBenchFile>(OneLongTextFile(megabytes << 20, records));
    return file->Path();
}

BenchLayout LayoutOf(int64_t arg) { return arg == 0 ? BenchLayout::MostlyReturns : BenchLayout::SharedPairs; }

// SearchRecord from each match + 1 until it finds none, as a program stepping
// through every match does; beside BM_FetchEveryRecordWithTexts, which reads
// every record as a dump does.
void BM_WalkEveryMatch(benchmark::State& state) {
    bench::LoadBenchFile(bench::BenchDatabasePath(LayoutOf(state.range(0))));
    const char pattern[] = "\xCA\xD0";  // 市, in most Regions
    int64_t matches = 0;
    for (auto _ : state) {
        for (int32_t start = 1;;) {
            const TIPInfoRec* r = SearchRecord(start, pattern, smRegion | smOrg);
            if (!r) break;
            ++matches;
            start = r->Index + 1;
        }
    }
    state.counters["matches"] = benchmark::Counter(static_cast<double>(matches), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * GetIPCount());
}
BENCHMARK(BM_WalkEveryMatch)->ArgName("layout")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One call that finds the last record, its pattern new each time: what a
// call costs beyond its scan must not grow with the file.
void BM_SearchCallFixedCost(benchmark::State& state) {
    bench::LoadBenchFile(bench::BenchDatabasePath());
    const int32_t last = GetIPCount();
    const std::string region = GetIPInfoRec(last, 0)->Region;
    const std::string patterns[] = {region, region.substr(0, 2)};
    int turn = 0;
    for (auto _ : state) {
        const TIPInfoRec* r = SearchRecord(last, patterns[turn ^= 1].c_str(), smRegion);
        if (!r || r->Index != last) state.SkipWithError("the last record did not match");
    }
}
BENCHMARK(BM_SearchCallFixedCost)->Unit(benchmark::kMicrosecond);

// Two absent texts in turn, so that each scan compares the texts afresh.
void BM_FullScanByLayout(benchmark::State& state) {
    bench::LoadBenchFile(bench::BenchDatabasePath(LayoutOf(state.range(1))));
    const auto mode = static_cast<uint8_t>(state.range(0));
    int turn = 0;
    for (auto _ : state)
        if (SearchRecord(1, bench::kAbsentTexts[turn ^= 1], mode)) state.SkipWithError("unexpected match");
    state.SetItemsProcessed(state.iterations() * GetIPCount());
}
BENCHMARK(BM_FullScanByLayout)
    ->ArgNames({"mode", "layout"})
    ->ArgsProduct({{smRegion, smOrg, smRegion | smOrg, smRegion | smOrg | smIgnoreCase,
                    smRegion | smOrg | smExact | smIgnoreCase},
                   {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A text only the last record holds, so every search scans all records and
// finds it at the end: what the scan itself costs when the text's bytes are
// in the file.
void BM_ScanToTheLastRecordByLayout(benchmark::State& state) {
    bench::LoadBenchFile(bench::BenchDatabasePath(LayoutOf(state.range(1))));
    const auto mode = static_cast<uint8_t>(state.range(0));
    const int32_t last = GetIPCount();
    const char* held[] = {bench::kLastRecordOrg, bench::kLastRecordOrg + 2};  // 测试站, 试站
    int turn = 0;
    for (auto _ : state) {
        const TIPInfoRec* r = SearchRecord(1, held[turn ^= 1], mode);
        if (!r || r->Index != last) state.SkipWithError("the last record did not match");
    }
    state.SetItemsProcessed(state.iterations() * GetIPCount());
}
BENCHMARK(BM_ScanToTheLastRecordByLayout)
    ->ArgNames({"mode", "layout"})
    ->ArgsProduct({{smOrg, smRegion | smOrg, smRegion | smOrg | smIgnoreCase}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_MemmemByLayout(benchmark::State& state) {
    const std::string& image = bench::BenchDatabaseBytes(LayoutOf(state.range(0)));
    for (auto _ : state) {
        const char* data = image.data();
        benchmark::DoNotOptimize(data);
        const void* found = memmem(data, image.size(), bench::kAbsentTexts[0], std::strlen(bench::kAbsentTexts[0]));
        benchmark::DoNotOptimize(found);
        if (found) state.SkipWithError("unexpected match");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image.size()));
}
BENCHMARK(BM_MemmemByLayout)->ArgName("layout")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One record whose Region is `megabytes` MiB of 'A', searched for `length` - 1
// 'A' and then a letter it lacks: every position matches all but the last
// character. The letter alternates so that no call reuses what the one before learnt.
void BM_SearchAlmostMatchingText(benchmark::State& state) {
    const auto megabytes = static_cast<uint32_t>(state.range(0));
    bench::LoadBenchFile(OneLongTextPath(megabytes, 1));
    const auto length = static_cast<size_t>(state.range(1));
    std::string patterns[] = {std::string(length - 1, 'A') + "B", std::string(length - 1, 'A') + "C"};
    int turn = 0;
    for (auto _ : state)
        if (SearchRecord(1, patterns[turn ^= 1].c_str(), smRegion)) state.SkipWithError("unexpected match");
    state.SetBytesProcessed(state.iterations() * (int64_t{megabytes} << 20));
}
BENCHMARK(BM_SearchAlmostMatchingText)
    ->ArgNames({"MiB", "pattern"})
    ->Args({16, 64})
    ->Args({4, 1001})
    ->Unit(benchmark::kMillisecond);

// Every record with its texts, where each record's Region is another suffix
// of one long text: the fetches must cost the texts, not records x text.
void BM_FetchEverySuffixOfOneText(benchmark::State& state) {
    const auto megabytes = static_cast<uint32_t>(state.range(0));
    const auto records = static_cast<uint32_t>(state.range(1));
    bench::LoadBenchFile(OneLongTextPath(megabytes, records));
    for (auto _ : state) {
        // Load again, so that nothing learnt by an earlier iteration is kept.
        state.PauseTiming();
        LoadQQWry(OneLongTextPath(megabytes, records).c_str());
        state.ResumeTiming();
        for (int32_t i = 1; i <= GetIPCount(); ++i) benchmark::DoNotOptimize(GetIPInfoRec(i, 0)->Org);
    }
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_FetchEverySuffixOfOneText)
    ->ArgNames({"MiB", "records"})
    ->Args({4, 1000})
    ->Args({3, 100000})
    ->Unit(benchmark::kMillisecond);

// An Org search that finds nothing over the same files: every record's Org
// lies after its long Region.
void BM_OrgSearchOverSuffixesOfOneText(benchmark::State& state) {
    const auto megabytes = static_cast<uint32_t>(state.range(0));
    const auto records = static_cast<uint32_t>(state.range(1));
    bench::LoadBenchFile(OneLongTextPath(megabytes, records));
    const char* patterns[] = {"X", "Y"};
    int turn = 0;
    for (auto _ : state)
        if (SearchRecord(1, patterns[turn ^= 1], smRegion | smOrg)) state.SkipWithError("unexpected match");
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_OrgSearchOverSuffixesOfOneText)
    ->ArgNames({"MiB", "records"})
    ->Args({4, 1000})
    ->Args({3, 100000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
