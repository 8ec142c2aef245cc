// The counters /metrics shows. Each worker thread counts into its own shard,
// so that requests on different cores never write the same cache line; a
// scrape adds the shards up.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace norrithd {

class LoadedDatabase;

enum class Route : uint8_t { Ip, Batch, Search, Database, Healthz, Readyz, Metrics, Other, Count };

// The statuses the service answers with; any other is counted as the last.
inline constexpr std::array<unsigned, 10> kCountedStatuses{200, 400, 404, 405, 408, 413, 431, 500, 503, 0};
inline constexpr std::size_t kStatusSlots = kCountedStatuses.size();

// Upper bounds of the latency histogram, in seconds.
inline constexpr std::array<double, 12> kLatencyBounds{0.00001, 0.000025, 0.00005, 0.0001, 0.00025, 0.0005,
                                                       0.001,   0.0025,   0.005,   0.01,   0.1,     1.0};

struct alignas(64) MetricsShard {
    std::array<std::array<std::atomic<uint64_t>, kStatusSlots>, static_cast<std::size_t>(Route::Count)> Requests{};
    std::array<std::atomic<uint64_t>, kLatencyBounds.size() + 1> Latency{};  // the last: above every bound
    std::atomic<uint64_t> LatencyNanoseconds{0};
    std::atomic<uint64_t> Addresses{0};

    // Only the shard's own thread writes: a relaxed load and store is enough
    // and cheaper than a locked add.
    static void Add(std::atomic<uint64_t>& counter, uint64_t n) {
        counter.store(counter.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
    }
    void CountRequest(Route route, unsigned status, uint64_t nanoseconds);
    void CountAddresses(uint64_t n) { Add(Addresses, n); }
};

class Metrics {
public:
    explicit Metrics(std::size_t shards);

    MetricsShard& Shard(std::size_t i) { return *FShards[i]; }

    void CountReload(bool ok) { (ok ? FReloads : FReloadFailures).fetch_add(1, std::memory_order_relaxed); }

    // Appends the Prometheus text format, with the database's own gauges.
    void Render(std::string& out, const LoadedDatabase& db) const;

private:
    std::vector<std::unique_ptr<MetricsShard>> FShards;
    std::atomic<uint64_t> FReloads{0};
    std::atomic<uint64_t> FReloadFailures{0};
};

}  // namespace norrithd
