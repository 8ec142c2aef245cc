// One file fetched over HTTP or HTTPS by libcurl, the way the update wants
// it: http and https only, redirects included; conditional on the last
// fetch's ETag and Last-Modified; bounded in size; a connection failure, a
// timeout or a 5xx retried with growing waits, a 4xx not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace cli::update {

// Where the body goes. Restart() comes before each try but the first.
// Write() returns false and says why in `why` when the bytes cannot be
// kept: the fetch then ends with that reason, without retrying.
class BodySink {
public:
    virtual ~BodySink() = default;
    virtual bool Restart(std::string& why) = 0;
    virtual bool Write(const char* bytes, std::size_t size, std::string& why) = 0;
};

struct FetchRequest {
    std::string Url;
    std::string CaCert;           // empty: the system's certificates
    std::string IfNoneMatch;      // empty: not sent
    std::string IfModifiedSince;  // empty: not sent
    unsigned Retries = 3;
    unsigned FirstWaitMs = 1000;  // doubled for each further retry
    uint64_t MaxSize = 0;
};

struct FetchResult {
    long Status = 0;  // 200, or 304 for a conditional request that matched
    std::string ETag;
    std::string LastModified;
    uint64_t Bytes = 0;
};

// A fetch that failed; the message says why, after the URL.
class FetchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fetches the request's URL into `sink`. Throws FetchError.
FetchResult Fetch(const FetchRequest& request, BodySink& sink);

// Once in a process, before any Fetch.
void StartFetching();

}  // namespace cli::update
