// From a request's method, target and body to its answer, without any of
// HTTP's framing: the part of the service that the fuzzer drives. One per
// worker thread, which keeps its parser and its buffers from request to
// request.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <simdjson.h>

#include "LoadedDatabase.h"
#include "Metrics.h"
#include "Reply.h"

namespace norrithd {

class Router {
public:
    // `serving` turns false when the service begins to shut down (/readyz).
    Router(std::size_t maxBatch, Metrics& metrics, MetricsShard& shard, const std::atomic<bool>& serving)
        : FMaxBatch(maxBatch), FMetrics(metrics), FShard(shard), FServing(serving) {}

    // Answers into `reply` (Reset first) from `db`, which the whole request
    // reads. Returns the route for the request counters.
    Route Answer(std::string_view method, std::string_view target, std::string_view body, const LoadedDatabase& db,
                 Reply& reply);

private:
    void AnswerAddress(std::string_view text, const LoadedDatabase& db, Reply& reply);
    void AnswerBatch(std::string_view body, const LoadedDatabase& db, Reply& reply);
    void AnswerSearch(std::string_view query, const LoadedDatabase& db, Reply& reply);

    std::size_t FMaxBatch;
    Metrics& FMetrics;
    MetricsShard& FShard;
    const std::atomic<bool>& FServing;

    // Kept from batch to batch.
    simdjson::ondemand::parser FJson;
    std::string FPadded;
    std::vector<uint32_t> FAddresses;
    std::vector<bool> FValid;
    std::vector<norrith_record> FFound;
    std::string FSearchText;
};

}  // namespace norrithd
