// norrith export in each format and norrith diff, run in process on
// databases shaped like the sample (ascending ranges over the whole address
// space, 250 Chinese region names with their codes), output to /dev/null or
// a file in a temporary folder. Diff runs at three sizes to show that its
// time grows with the records, not with the addresses.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Commands.h"
#include "QQWryWriter.h"
#include "SamplePlaces.h"
#include "TempFolder.h"

namespace {

// `records` ranges; `changed` of them, chosen at random, get other texts and
// a shifted start, as a new release of a database would.
std::string SampleLikeDatabase(int records, int changed, unsigned seed) {
    const std::vector<std::pair<std::string, std::string>> places = bench::SamplePlaces();
    std::mt19937 same(7);
    std::mt19937 other(seed);
    std::vector<qqwry::WriterRecord> list;
    const uint64_t step = (uint64_t{1} << 32) / static_cast<uint64_t>(records);
    for (int i = 0; i < records; ++i) {
        uint64_t start = static_cast<uint64_t>(i) * step;
        const uint64_t end = i + 1 == records ? 0xFFFFFFFFu : start + step - 1;
        const auto& [region, org] = places[same() % places.size()];
        const bool change = changed > 0 && static_cast<int>(other() % static_cast<unsigned>(records)) < changed;
        if (change && i > 0) start += step / 2;  // the previous range's end stays: a gap opens
        const auto& texts = change ? places[other() % places.size()] : std::pair{region, org};
        list.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end), texts.first, texts.second});
    }
    return qqwry::BuildDatabase(list);
}

const bench::TempFolder& Files() {
    static const bench::TempFolder folder;
    return folder;
}

// The database of `records` ranges, `changed` of them changed, made once.
const std::string& Database(int records, int changed) {
    static std::map<std::pair<int, int>, std::string> made;
    auto& path = made[{records, changed}];
    if (path.empty())
        path = Files().Write("db-" + std::to_string(records) + "-" + std::to_string(changed) + ".dat",
                             SampleLikeDatabase(records, changed, 11));
    return path;
}

void Run(benchmark::State& state, const std::vector<std::string>& args, int expected) {
    std::FILE* out = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        const int status = cli::RunCommandLine(args, cli::Streams{stdin, out, stderr});
        if (status != expected) state.SkipWithError("unexpected exit status");
    }
    std::fclose(out);
}

void BM_Export(benchmark::State& state, const char* format, bool toFile) {
    const std::string& db = Database(400000, 0);
    Run(state, {"export", "--format", format, db, toFile ? Files().Path(std::string("out.") + format) : "-"}, 0);
    state.counters["records"] = 400000;
}
BENCHMARK_CAPTURE(BM_Export, Csv, "csv", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, Cidr, "cidr", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, Mmdb, "mmdb", true)->Unit(benchmark::kMillisecond);

void BM_Diff(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    const std::string& old = Database(records, 0);
    const std::string& now = Database(records, records / 100);
    Run(state, {"diff", old, now}, 1);
    state.SetComplexityN(records);
}
BENCHMARK(BM_Diff)->Arg(100000)->Arg(200000)->Arg(400000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
