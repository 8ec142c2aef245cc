// Whole runs of the norrith program, output thrown away: `search` stepping
// through a hundred thousand matches beside `dump` of the same file, and
// every command on hostile files whose records point into one long text.
// Each reports the program's CPU time and its peak memory (max_rss_mb). A
// program's peak counts what its process held before it started: it is
// forked from this one while this one holds little, not spawned sharing its
// memory, whose peak was the files being built.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "GbkText.h"
#include "ProcessTimes.h"
#include "QQWryWriter.h"
#include "TempFolder.h"

namespace {

struct TRun {
    int Status = -1;
    double CpuSeconds = 0;
    double MaxRssMb = 0;
};

using toolbench::Seconds;

TRun RunTool(std::vector<std::string> args) {
    args.insert(args.begin(), NORRITH_TOOL);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::malloc_trim(0);  // what building the files left behind
    TRun run;
    const pid_t pid = ::fork();
    if (pid < 0) return run;
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.CpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    run.MaxRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
}

const bench::TempFolder& Folder() {
    static const bench::TempFolder folder;
    return folder;
}

// 390,000 ascending ranges whose Regions are ten country names with numbers,
// half of them holding 国.
const std::string& CountriesDatabase() {
    static const std::string path = [] {
        cli::GbkText gbk;
        const char* names[] = {"中国", "美国", "日本", "德国", "英国", "法国", "澳大利亚", "荷兰", "俄罗斯", "加拿大"};
        std::mt19937 random(7);
        std::vector<qqwry::WriterRecord> records;
        constexpr int kFileRecords = 390000;
        const uint64_t step = (uint64_t{1} << 32) / kFileRecords;
        for (int i = 0; i < kFileRecords; ++i) {
            const uint64_t start = i * step;
            const uint64_t end = i + 1 == kFileRecords ? 0xFFFFFFFFu : start + step - 1;
            const auto place = random() % 250;
            records.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end),
                               *gbk.ToGbk(std::string(names[place % 10]) + std::to_string(place)),
                               *gbk.ToGbk(place % 3 ? "电信" : "联通")});
        }
        return Folder().Write("countries.dat", qqwry::BuildDatabase(records));
    }();
    return path;
}

std::string U32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}

// One text of `megabytes` MiB of 'A' and `records` records pointing at evenly
// spaced suffixes of it (each record's EndIP the 4 bytes before its suffix),
// every Org "O".
const std::string& OneLongTextDatabase(uint32_t megabytes, uint32_t records) {
    static std::map<std::pair<uint32_t, uint32_t>, std::string> paths;
    auto& path = paths[{megabytes, records}];
    if (!path.empty()) return path;
    const uint32_t textBytes = megabytes << 20, textAt = 12, step = textBytes / records;
    std::string bytes = U32(0) + U32(0) + U32(0xFFFFFFFF) + std::string(textBytes, 'A') + std::string("\0O\0", 3);
    const auto firstIndex = static_cast<uint32_t>(bytes.size());
    for (uint32_t k = 0; k < records; ++k) {
        bytes += U32(static_cast<uint32_t>(uint64_t{k} * (uint64_t{1} << 32) / records));
        bytes += U32(textAt - 4 + k * step).substr(0, 3);
    }
    bytes.replace(0, 8, U32(firstIndex) + U32(firstIndex + (records - 1) * 7));
    path = Folder().Write("long-" + std::to_string(megabytes) + "-" + std::to_string(records) + ".dat", bytes);
    return path;
}

void Measure(benchmark::State& state, const std::vector<std::string>& args, int expectedStatus) {
    double cpu = 0, rss = 0;
    for (auto _ : state) {
        const TRun run = RunTool(args);
        if (run.Status != expectedStatus) {
            state.SkipWithError(("norrith " + args[0] + " exited with " + std::to_string(run.Status)).c_str());
            break;
        }
        cpu += run.CpuSeconds;
        rss = std::max(rss, run.MaxRssMb);
    }
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["max_rss_mb"] = rss;
}

// `search` prints every match by calling the library from each match + 1 on.
void BM_CountriesDump(benchmark::State& state) { Measure(state, {"dump", CountriesDatabase()}, 0); }
BENCHMARK(BM_CountriesDump)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CountriesSearchEveryMatch(benchmark::State& state) {
    Measure(state, {"search", CountriesDatabase(), "国"}, 0);
}
BENCHMARK(BM_CountriesSearchEveryMatch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Commands on the hostile files: arg 0 the text's MiB, arg 1 the records.
void BM_LongTextInfo(benchmark::State& state) {
    Measure(state, {"info", OneLongTextDatabase(static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1)))}, 0);
}
void BM_LongTextLookup(benchmark::State& state) {
    Measure(state, {"lookup", OneLongTextDatabase(static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1))), "1.2.3.4", "200.1.2.3"}, 0);
}
void BM_LongTextSearchFindingNothing(benchmark::State& state) {
    Measure(state, {"search", "--both", OneLongTextDatabase(static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1))), "B"}, 1);
}
// Output: every record's Region, so records x half the text in bytes.
void BM_LongTextSearchEveryMatch(benchmark::State& state) {
    Measure(state, {"search", OneLongTextDatabase(static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1))), "AAA"}, 0);
}
void BM_LongTextDump(benchmark::State& state) {
    Measure(state, {"dump", OneLongTextDatabase(static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1)))}, 0);
}
void BM_LongTextExportCsv(benchmark::State& state) {
    Measure(state, {"export", OneLongTextDatabase(static_cast<uint32_t>(state.range(0)), static_cast<uint32_t>(state.range(1))), "-"}, 0);
}
#define LONG_TEXT_FILES ArgNames({"MiB", "records"})->Args({4, 1000})->Args({3, 100000})
BENCHMARK(BM_LongTextInfo)->LONG_TEXT_FILES->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LongTextLookup)->LONG_TEXT_FILES->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LongTextSearchFindingNothing)->LONG_TEXT_FILES->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
// Gigabytes of output: the smaller files, whose output grows as records x text.
BENCHMARK(BM_LongTextSearchEveryMatch)->ArgNames({"MiB", "records"})->Args({1, 1000})->Args({4, 1000})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LongTextDump)->ArgNames({"MiB", "records"})->Args({1, 1000})->Args({4, 1000})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LongTextExportCsv)->ArgNames({"MiB", "records"})->Args({1, 1000})->Args({4, 1000})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
