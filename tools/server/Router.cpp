/*
 * Dispatches a request to its answer by the path before any '?', matching paths exactly except for
 * the /v1/ip/ prefix. A known path asked with another method gets a 405 with an Allow header, and
 * an unknown path gets a 404 counted as Other. Each branch writes its status and body into the
 * reply and returns the route that Metrics counts under. Only the search route reads the query
 * string.
 */
#include "Router.h"

#include "AddressText.h"
#include "JsonAnswers.h"

namespace norrithd {
namespace {

constexpr std::string_view kIpPrefix = "/v1/ip/";

// A known path asked with another method.
Route NotAllowed(Route route, std::string_view allow, Reply& reply) {
    reply.Status = 405;
    // Allow keeps a view, which stays valid because each caller passes a string literal.
    reply.Allow = allow;
    AppendError(reply.Body, "METHOD_NOT_ALLOWED", "this path takes only " + std::string(allow));
    return route;
}

}  // namespace

Route Router::Answer(std::string_view method, std::string_view target, std::string_view body,
                     const LoadedDatabase& db, Reply& reply) {
    const std::size_t question = target.find('?');
    const std::string_view path = target.substr(0, question);
    const std::string_view query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    // Methods compare exactly, so "get" is not GET.
    const bool get = method == "GET";

    if (path.starts_with(kIpPrefix)) {
        if (!get) return NotAllowed(Route::Ip, "GET", reply);
        AnswerAddress(path.substr(kIpPrefix.size()), db, reply);
        return Route::Ip;
    }
    if (path == "/v1/ip") {
        if (method != "POST") return NotAllowed(Route::Batch, "POST", reply);
        AnswerBatch(body, db, reply);
        return Route::Batch;
    }
    if (path == "/v1/search") {
        if (!get) return NotAllowed(Route::Search, "GET", reply);
        AnswerSearch(query, db, reply);
        return Route::Search;
    }
    if (path == "/v1/database") {
        if (!get) return NotAllowed(Route::Database, "GET", reply);
        AppendDatabaseInfo(reply.Body, db);
        return Route::Database;
    }
    if (path == "/healthz") {
        if (!get) return NotAllowed(Route::Healthz, "GET", reply);
        reply.Body += "{\"status\":\"serving\"}";
        return Route::Healthz;
    }
    if (path == "/readyz") {
        if (!get) return NotAllowed(Route::Readyz, "GET", reply);
        // Turns to 503 once shutdown begins, while /healthz still answers serving.
        if (FServing.load(std::memory_order_relaxed)) {
            reply.Body += "{\"status\":\"ready\"}";
        } else {
            reply.Status = 503;
            AppendError(reply.Body, "SHUTTING_DOWN", "the service is shutting down");
        }
        return Route::Readyz;
    }
    if (path == "/metrics") {
        if (!get) return NotAllowed(Route::Metrics, "GET", reply);
        reply.ContentType = kMetricsType;
        FMetrics.Render(reply.Body, db);
        return Route::Metrics;
    }
    reply.Status = 404;
    AppendError(reply.Body, "NOT_FOUND", "no such path");
    return Route::Other;
}

void Router::AnswerAddress(std::string_view text, const LoadedDatabase& db, Reply& reply) {
    const auto address = cli::ParseDumpAddress(text);
    if (!address) {
        reply.Status = 400;
        AppendAddressInvalid(reply.Body);
        return;
    }
    // Counted once the text parses, so addresses that no record holds count too.
    FShard.CountAddresses(1);
    norrith_record record;
    // A false return means no record holds the address.
    if (!norrith_lookup(db.Db(), *address, &record)) {
        reply.Status = 404;
        AppendNotFound(reply.Body, *address);
        return;
    }
    AppendAddressRecord(reply.Body, *address, record);
}

}  // namespace norrithd
