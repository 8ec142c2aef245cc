/*
 * Downloads one URL with libcurl into a caller's BodySink and retries failures that may pass.
 * Fetch sets up one handle and reuses it for every attempt. OnHeader keeps the reason, ETag and
 * Last-Modified of the final response, and OnBody enforces the size cap before handing bytes to
 * the sink; the two share one Transfer. Between attempts the sink is restarted and the wait
 * doubles.
 */
#include "Fetcher.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <thread>

#include "BrevandVersion.h"

namespace cli::update {
namespace {

// State shared by both callbacks through the pointer libcurl passes back to them. Bytes counts
// only the body bytes of the current attempt.
struct Transfer {
    Transfer(BodySink* sink, uint64_t maxSize) : Sink(sink), MaxSize(maxSize) {}
    BodySink* Sink;
    uint64_t MaxSize;
    uint64_t Bytes = 0;
    bool TooLarge = false;
    std::string SinkFailure;
    // Of the last response: redirects and interim answers come before.
    std::string Reason, ETag, LastModified;
};

std::string Trimmed(const char* begin, const char* end) {
    while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
    while (end > begin && (end[-1] == '\r' || end[-1] == '\n' || end[-1] == ' ' || end[-1] == '\t')) --end;
    return std::string(begin, end);
}

bool HasName(const char* line, std::size_t size, const char* name) {
    const std::size_t n = std::char_traits<char>::length(name);
    // The check size <= n rejects a line too short to hold the name and its colon. The whole name
    // must match, followed directly by ':'.
    if (size <= n || line[n] != ':') return false;
    for (std::size_t i = 0; i < n; ++i)
        if ((line[i] | 0x20) != (name[i] | 0x20)) return false;
    return true;
}

std::size_t OnHeader(char* line, std::size_t one, std::size_t size, void* data) {
    auto& t = *static_cast<Transfer*>(data);
    size *= one;
    // Each status line starts a new response, as after a redirect or a 100 Continue, so validators
    // from an earlier response are cleared.
    if (size >= 5 && std::string_view(line, 5) == "HTTP/") {
        t.ETag.clear();
        t.LastModified.clear();
        // "HTTP/1.1 404 Not Found": the reason follows the second space.
        const std::string status = Trimmed(line, line + size);
        const std::size_t code = status.find(' ');
        const std::size_t reason = code == std::string::npos ? code : status.find(' ', code + 1);
        t.Reason = reason == std::string::npos ? "" : status.substr(reason + 1);
    } else if (HasName(line, size, "etag")) {
        // 5 and 14 are the lengths of "etag:" and "last-modified:".
        t.ETag = Trimmed(line + 5, line + size);
    } else if (HasName(line, size, "last-modified")) {
        t.LastModified = Trimmed(line + 14, line + size);
    }
    return size;
}

std::size_t OnBody(char* bytes, std::size_t one, std::size_t size, void* data) {
    auto& t = *static_cast<Transfer*>(data);
    size *= one;
    // Returning 0 makes libcurl stop with a write error; TooLarge then tells Fetch why it stopped.
    if (t.Bytes + size > t.MaxSize) {
        t.TooLarge = true;
        return 0;
    }
    if (!t.Sink->Write(bytes, size, t.SinkFailure)) return 0;
    t.Bytes += size;
    return size;
}

// Failures that another try may not meet: the connection, the name
// lookup, time, a transfer cut off.
bool Passing(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return true;
        default:
            return false;
    }
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// For example, 16777216 gives "16 MiB" and 1000000 gives "1000000 bytes".
std::string MaxSizeText(uint64_t bytes) {
    if (bytes % (uint64_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

void StartFetching() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw FetchError("cannot start libcurl");
}

FetchResult Fetch(const FetchRequest& request, BodySink& sink) {
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) throw FetchError(request.Url + ": cannot start libcurl");
    CURL* c = curl.get();
    std::unique_ptr<curl_slist, ListDeleter> headers;
    // On a null return the old list stays owned. Otherwise release comes before reset: the
    // returned head is the same list, and reset alone would free it.
    const auto addHeader = [&headers](const std::string& header) {
        curl_slist* more = curl_slist_append(headers.get(), header.c_str());
        if (more == nullptr) throw std::bad_alloc();
        (void)headers.release();
        headers.reset(more);
    };
    if (!request.IfNoneMatch.empty()) addHeader("If-None-Match: " + request.IfNoneMatch);
    if (!request.IfModifiedSince.empty()) addHeader("If-Modified-Since: " + request.IfModifiedSince);
    // Only a request that sent a validator may accept a 304.
    const bool conditional = headers != nullptr;

    Transfer t(&sink, request.MaxSize);
    char curlMessage[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(c, CURLOPT_URL, request.Url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L);
    // A transfer slower than 1024 bytes a second for 30 seconds fails as a timeout, which Passing
    // allows to be retried.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1024L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "norrith/" BREVAND_VERSION);
    // Lets libcurl refuse a body whose announced size is too large; OnBody counts the bytes that
    // actually arrive.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.MaxSize));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, curlMessage);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    if (!request.CaCert.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.CaCert.c_str());

    std::string failure;
    for (unsigned attempt = 0;; ++attempt) {
        if (attempt > 0) {
            // The wait doubles each time: with FirstWaitMs 500, the retries wait 500, 1000 and
            // 2000 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(uint64_t{request.FirstWaitMs} << (attempt - 1)));
            if (!sink.Restart(t.SinkFailure)) throw FetchError(t.SinkFailure);
            t.Bytes = 0;
            t.Reason.clear();
        }
        curlMessage[0] = '\0';
        const CURLcode code = curl_easy_perform(c);
        // Retries counts retries, not attempts: Retries 2 allows attempts 0, 1 and 2.
        const bool mayRetry = attempt < request.Retries;
        const std::string after =
            attempt == 0 ? "" : " (after " + std::to_string(attempt) + (attempt == 1 ? " retry)" : " retries)");
        // A sink failure and the size cap are checked before the curl code, since libcurl reports
        // both only as a write error.
        if (!t.SinkFailure.empty()) throw FetchError(t.SinkFailure);
        if (t.TooLarge || code == CURLE_FILESIZE_EXCEEDED)
            throw FetchError(request.Url + ": too large: more than " + MaxSizeText(request.MaxSize) +
                             " (--max-size)");
        if (code != CURLE_OK) {
            if (Passing(code) && mayRetry) continue;
            throw FetchError(request.Url + ": " + (curlMessage[0] ? curlMessage : curl_easy_strerror(code)) + after);
        }
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        // A 304 to a request without validators falls through to the error below.
        if (status == 200 || (status == 304 && conditional)) {
            FetchResult result;
            result.Status = status;
            result.ETag = t.ETag;
            result.LastModified = t.LastModified;
            result.Bytes = t.Bytes;
            return result;
        }
        // Server errors are retried; other statuses, such as 404, fail at once.
        if (status >= 500 && status <= 599 && mayRetry) continue;
        throw FetchError(request.Url + ": HTTP " + std::to_string(status) + (t.Reason.empty() ? "" : " " + t.Reason) +
                         after);
    }
}

}  // namespace cli::update
