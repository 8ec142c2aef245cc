// `norrith lookup FILE` with a million addresses on standard input and its
// output thrown away, timed from start to exit of the program, load included;
// as TSV and as JSON lines, which should take at most 1.5 times as long.
// The database is shaped like the sample: 400,000 ascending ranges covering
// the address space, 250 Chinese region names with their codes.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "AddressText.h"
#include "ProcessTimes.h"
#include "QQWryWriter.h"
#include "SamplePlaces.h"
#include "TempFolder.h"

namespace {

constexpr int kRecords = 400000;
constexpr int kAddresses = 1000000;

std::vector<qqwry::WriterRecord> SampleLikeRecords() {
    const std::vector<std::pair<std::string, std::string>> places = bench::SamplePlaces();
    std::mt19937 random(7);
    std::vector<qqwry::WriterRecord> records;
    records.reserve(kRecords);
    const uint64_t step = (uint64_t{1} << 32) / kRecords;
    for (int i = 0; i < kRecords; ++i) {
        const uint64_t start = i * step;
        const uint64_t end = i + 1 == kRecords ? 0xFFFFFFFFu : start + step - 1;
        const auto& [region, org] = places[random() % places.size()];
        records.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end), region, org});
    }
    return records;
}

// The database and the addresses, written once.
class Files {
public:
    Files() {
        FDatabase = FFolder.Write("db.dat", qqwry::BuildDatabase(SampleLikeRecords()));
        std::mt19937 random(8);
        std::string lines;
        for (int i = 0; i < kAddresses; ++i) {
            cli::AppendAddress(lines, static_cast<uint32_t>(random()));
            lines.push_back('\n');
        }
        FAddresses = FFolder.Write("addresses.txt", lines);
    }
    const std::string& Database() const { return FDatabase; }
    const std::string& Addresses() const { return FAddresses; }

private:
    bench::TempFolder FFolder;
    std::string FDatabase;
    std::string FAddresses;
};

// The exit status; `peakKib` gets the program's largest resident size.
int RunLookup(const Files& files, bool json, long& peakKib) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, files.Addresses().c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string tool = NORRITH_TOOL, command = "lookup", db = files.Database(), format = "--format=json";
    char* argv[] = {tool.data(), command.data(), db.data(), json ? format.data() : nullptr, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    peakKib = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using toolbench::Seconds;

double ChildCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// items_per_second counts wall time, which on a shared machine includes
// waiting for a core; lines_per_cpu_second counts the program's own time,
// peak_rss_kib the most memory one run held.
void LookupMillionAddresses(benchmark::State& state, bool json) {
    static const Files files;
    const double cpuBefore = ChildCpuSeconds();
    long peakKib = 0;
    for (auto _ : state) {
        long runPeak = 0;
        const int status = RunLookup(files, json, runPeak);
        peakKib = std::max(peakKib, runPeak);
        if (status != 0) {
            state.SkipWithError("norrith lookup failed");
            break;
        }
    }
    const double lines = static_cast<double>(state.iterations()) * kAddresses;
    state.SetItemsProcessed(static_cast<int64_t>(lines));
    state.counters["lines_per_cpu_second"] = lines / (ChildCpuSeconds() - cpuBefore);
    state.counters["peak_rss_kib"] = static_cast<double>(peakKib);
}
void BM_LookupMillionAddressesFromStandardInput(benchmark::State& state) { LookupMillionAddresses(state, false); }
BENCHMARK(BM_LookupMillionAddressesFromStandardInput)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_LookupMillionAddressesAsJsonLines(benchmark::State& state) { LookupMillionAddresses(state, true); }
BENCHMARK(BM_LookupMillionAddressesAsJsonLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
