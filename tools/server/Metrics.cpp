/*
 * Files each request into one shard's counters and adds the shards up into Prometheus text.
 * CountRequest runs on the worker that owns the shard and picks a status slot and a latency
 * bucket. Render runs on a scrape: it reads every shard with relaxed loads and sums them, then
 * appends the reload counters kept on Metrics itself and two gauges taken from the database passed
 * in. Each counter is read on its own, so the series of one scrape need not all come from the same
 * instant.
 */
#include "Metrics.h"

#include <chrono>
#include <cstdio>

#include "LoadedDatabase.h"

namespace norrithd {
namespace {

// Indexed by a Route's numeric value, so these names must stay in the enum's order, from Ip to
// Other.
constexpr std::array<const char*, static_cast<std::size_t>(Route::Count)> kRouteNames{
    "ip", "batch", "search", "database", "healthz", "readyz", "metrics", "other"};

void AppendCount(std::string& out, uint64_t value) { out += std::to_string(value); }

void AppendSeconds(std::string& out, double seconds) {
    char text[32];
    // %.9g keeps the bounds short: 0.0001 prints as 0.0001 and 0.00001 as 1e-05.
    std::snprintf(text, sizeof text, "%.9g", seconds);
    out += text;
}

void AppendHeader(std::string& out, const char* name, const char* type, const char* help) {
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

}  // namespace

void MetricsShard::CountRequest(Route route, unsigned status, uint64_t nanoseconds) {
    // Starts at the last slot, the 0 of kCountedStatuses, and scans only the others, so a status
    // such as 302 lands in that last slot.
    std::size_t slot = kStatusSlots - 1;
    for (std::size_t i = 0; i + 1 < kStatusSlots; ++i)
        if (kCountedStatuses[i] == status) {
            slot = i;
            break;
        }
    Add(Requests[static_cast<std::size_t>(route)][slot], 1);
    const double seconds = static_cast<double>(nanoseconds) * 1e-9;
    std::size_t bucket = 0;
    while (bucket < kLatencyBounds.size() && seconds > kLatencyBounds[bucket]) ++bucket;
    Add(Latency[bucket], 1);
    Add(LatencyNanoseconds, nanoseconds);
}

Metrics::Metrics(std::size_t shards) {
    for (std::size_t i = 0; i < shards; ++i) FShards.push_back(std::make_unique<MetricsShard>());
}

void Metrics::Render(std::string& out, const LoadedDatabase& db) const {
    const auto sum = [this](auto pick) {
        uint64_t total = 0;
        for (const auto& shard : FShards) total += pick(*shard).load(std::memory_order_relaxed);
        return total;
    };

    AppendHeader(out, "norrithd_requests_total", "counter", "Requests answered, by route and status.");
    for (std::size_t r = 0; r < kRouteNames.size(); ++r)
        for (std::size_t s = 0; s < kStatusSlots; ++s) {
            const uint64_t n = sum([&](const MetricsShard& m) -> const std::atomic<uint64_t>& { return m.Requests[r][s]; });
            // Pairs never counted are left out rather than shown as 0.
            if (n == 0) continue;
            out += "norrithd_requests_total{route=\"";
            out += kRouteNames[r];
            out += "\",status=\"";
            if (kCountedStatuses[s] == 0)
                out += "other";
            else
                AppendCount(out, kCountedStatuses[s]);
            out += "\"} ";
            AppendCount(out, n);
            out += '\n';
        }

    AppendHeader(out, "norrithd_request_duration_seconds", "histogram",
                 "Time from a whole request read to its answer made.");
    uint64_t cumulative = 0;
    // Prometheus buckets are cumulative: each line carries every request up to its bound. The +Inf
    // line, where b equals the number of bounds, holds them all, and that total is also the
    // _count.
    for (std::size_t b = 0; b <= kLatencyBounds.size(); ++b) {
        cumulative += sum([&](const MetricsShard& m) -> const std::atomic<uint64_t>& { return m.Latency[b]; });
        out += "norrithd_request_duration_seconds_bucket{le=\"";
        if (b < kLatencyBounds.size())
            AppendSeconds(out, kLatencyBounds[b]);
        else
            out += "+Inf";
        out += "\"} ";
        AppendCount(out, cumulative);
        out += '\n';
    }
    out += "norrithd_request_duration_seconds_sum ";
    AppendSeconds(out, static_cast<double>(sum([](const MetricsShard& m) -> const std::atomic<uint64_t>& {
                      return m.LatencyNanoseconds;
                  })) * 1e-9);
    out += "\nnorrithd_request_duration_seconds_count ";
    AppendCount(out, cumulative);
    out += '\n';

    AppendHeader(out, "norrithd_addresses_looked_up_total", "counter",
                 "Addresses looked up, one by one and in batches.");
    out += "norrithd_addresses_looked_up_total ";
    AppendCount(out, sum([](const MetricsShard& m) -> const std::atomic<uint64_t>& { return m.Addresses; }));
    out += '\n';

    AppendHeader(out, "norrithd_reloads_total", "counter", "Reloads that put a new database in service.");
    out += "norrithd_reloads_total ";
    AppendCount(out, FReloads.load(std::memory_order_relaxed));
    // The newline that closes the reloads line is appended before the next header is written.
    AppendHeader(out += '\n', "norrithd_reload_failures_total", "counter",
                 "Reloads whose file could not be opened; the database before kept serving.");
    out += "norrithd_reload_failures_total ";
    AppendCount(out, FReloadFailures.load(std::memory_order_relaxed));
    out += '\n';

    AppendHeader(out, "norrithd_database_records", "gauge", "Records of the database in service.");
    out += "norrithd_database_records ";
    AppendCount(out, db.Count());
    out += '\n';
    AppendHeader(out, "norrithd_database_loaded_timestamp_seconds", "gauge",
                 "When the database in service was loaded, in seconds since the epoch.");
    out += "norrithd_database_loaded_timestamp_seconds ";
    char stamp[32];
    // Seconds since the epoch, with milliseconds as the fraction.
    std::snprintf(stamp, sizeof stamp, "%.3f", std::chrono::duration<double>(db.LoadedAt().time_since_epoch()).count());
    out += stamp;
    out += '\n';
}

}  // namespace norrithd
