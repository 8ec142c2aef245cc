/*
 * Drives one connection through a cycle: ReadNext resets the parser and deadline, Receive and
 * OnReceived fill FBuffer, Parse feeds the parser until a request is whole, and Respond, or Refuse
 * for a parser error, fills FReply. Write sends the answer, and OnWritten then reads the next
 * request, closes, or lingers after a refusal. Each async handler holds a shared_ptr to the
 * session, so it lives until its last operation completes. No timers: each step moves FDeadline,
 * and the worker's sweep calls CheckDeadline against it.
 */
#include "HttpSession.h"

#include <boost/asio/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/read_size.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/core/string.hpp>
#include <algorithm>
#include <array>
#include <boost/asio/write.hpp>

#include "JsonAnswers.h"
#include "ResponseHead.h"
#include "Worker.h"

namespace norrithd {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;

HttpSession::HttpSession(asio::ip::tcp::socket socket, Worker& worker)
    : FSocket(std::move(socket)), FWorker(worker) {
    // The interim "100 Continue" answer is built once and reused for every request that asks for
    // it.
    FContinue.version(11);
    FContinue.result(http::status::continue_);
    // Answers are sent at once where the socket takes them (see Write).
    beast::error_code ignored;
    // With a nonblocking socket, write_some in Write returns would_block instead of stalling the
    // loop.
    FSocket.non_blocking(true, ignored);
}

// The worker holds this session by raw pointer, so it is dropped when the last shared_ptr goes.
HttpSession::~HttpSession() { FWorker.Unregister(this); }

void HttpSession::Start() {
    FWorker.Register(this);
    ReadNext();
}

void HttpSession::StopIfIdle() {
    if (FWaitingForRequest) Close();
}

void HttpSession::CheckDeadline(SteadyTime now) {
    // Until its first byte, a request may be as long in coming as the idle
    // timeout; from then on its headers have the header timeout.
    if (FWaitingForRequest && !FHeaderBegun && (FBuffer.size() > 0 || (FParser && FParser->got_some()))) {
        FHeaderBegun = true;
        FDeadline = std::min(FDeadline, now + kHeaderTimeout);
    }
    if (now >= FDeadline) Close();
}

void HttpSession::ReadNext() {
    if (FWorker.Stopping()) return Close();
    FWaitingForRequest = true;
    FHeaderBegun = false;
    FDeadline = std::chrono::steady_clock::now() + kIdleTimeout;
    // The parser is destroyed before the arena is reset, since it gives its memory back into the
    // arena; a Beast parser serves one message, so each request gets a new one.
    FParser.reset();
    FArena.Reset();
    FParser.emplace(std::piecewise_construct, std::make_tuple(), std::make_tuple(ArenaAllocator<char>(FArena)));
    FParser->header_limit(kHeaderLimit);
    FParser->body_limit(FWorker.Limits().MaxBody);
    if (FBuffer.size() == 0) return Receive();
    // A pipelined request already here waits behind the connections that
    // are ready now: each gets one answer a turn, so none waits on another
    // that sends many at once.
    asio::post(FSocket.get_executor(), [self = shared_from_this()] { self->Parse(); });
}

void HttpSession::Receive() {
    // Grows the buffer by at most 64 KiB per read.
    const std::size_t size = beast::read_size(FBuffer, 64 * 1024);
    FSocket.async_read_some(FBuffer.prepare(size), [self = shared_from_this()](beast::error_code error,
                                                                               std::size_t bytes) {
        self->OnReceived(error, bytes);
    });
}

void HttpSession::OnReceived(beast::error_code error, std::size_t bytes) {
    // Committed before the error check: bytes that came with an error still count.
    FBuffer.commit(bytes);
    if (error == asio::error::eof) {
        // The client closed: between requests, a plain end; within one, a
        // request cut short.
        if (!FParser->got_some() && FBuffer.size() == 0) return OnRequestError(http::error::end_of_stream);
        return OnRequestError(http::error::partial_message);
    }
    if (error) return OnRequestError(error);
    Parse();
}

void HttpSession::Parse() {
    while (FBuffer.size() > 0) {
        beast::error_code error;
        // The parser may take only part of the buffer, the header in one call and body bytes in
        // the next, hence the loop.
        const std::size_t used = FParser->put(FBuffer.data(), error);
        FBuffer.consume(used);
        if (error == http::error::need_more) break;
        if (error) return OnRequestError(error);
        if (FParser->is_done()) {
            FWaitingForRequest = false;
            return Respond();
        }
        if (FWaitingForRequest && FParser->is_header_done()) {
            FWaitingForRequest = false;
            FDeadline = std::chrono::steady_clock::now() + kBodyTimeout;
            // A client that asks first (curl does for larger bodies) gets
            // its go-ahead.
            if (beast::iequals(FParser->get()[http::field::expect], "100-continue")) {
                // Once the go-ahead is written, Parse resumes with what is buffered; with an empty
                // buffer it goes straight to Receive.
                http::async_write(FSocket, FContinue,
                                  [self = shared_from_this()](beast::error_code written, std::size_t) {
                                      if (written) return self->Close();
                                      self->Parse();
                                  });
                return;
            }
        }
        // No bytes taken and no error: stop rather than spin, and read more.
        if (used == 0) break;
    }
    Receive();
}

void HttpSession::OnRequestError(beast::error_code error) {
    // Cleared so that StopIfIdle leaves the refusal being written alone.
    FWaitingForRequest = false;
    if (error == http::error::header_limit)
        return Refuse(431, "HEADERS_TOO_LARGE", "the request line and headers exceed 8 KiB");
    if (error == http::error::body_limit)
        return Refuse(413, "BODY_TOO_LARGE",
                      "the body exceeds " + std::to_string(FWorker.Limits().MaxBody) + " bytes");
    // A malformed request; whatever else (the client gone, too slow,
    // shutdown) has no one to answer.
    if (error.category() == http::make_error_code(http::error::bad_method).category() &&
        error != http::error::end_of_stream && error != http::error::partial_message)
        return Refuse(400, "BAD_REQUEST", "the request is not well-formed HTTP/1.1");
    Close();
}

void HttpSession::Refuse(unsigned status, std::string_view code, std::string_view why) {
    FBegun = std::chrono::steady_clock::now();
    FReply.Reset();
    FReply.Status = status;
    AppendError(FReply.Body, code, why);
    // No route or timing applies to a refused request: it counts as Other with a duration of zero.
    FWorker.Shard().CountRequest(Route::Other, status, 0);
    // There is no parsed request to take a version or Origin from; FRefused makes OnWritten linger
    // instead of reading on.
    FHttp10 = false;
    FSendCors = false;
    FRefused = true;
    Write(false);
}

void HttpSession::Respond() {
    FBegun = std::chrono::steady_clock::now();
    const auto& request = FParser->get();
    FReply.Reset();
    const Route route = FWorker.GetRouter().Answer(
        std::string_view(request.method_string().data(), request.method_string().size()),
        std::string_view(request.target().data(), request.target().size()), request.body(), FWorker.Database(),
        FReply);
    // Only the routing is timed, not the writing.
    const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - FBegun);
    FWorker.Shard().CountRequest(route, FReply.Status, static_cast<uint64_t>(took.count()));
    FHttp10 = request.version() == 10;
    FSendCors = !FWorker.Limits().CorsOrigin.empty() && request.find(http::field::origin) != request.end();
    // Kept alive only if the client asks and the worker is not stopping.
    Write(request.keep_alive() && !FWorker.Stopping());
}

void HttpSession::Write(bool keepAlive) {
    FHead.clear();
    AppendResponseHead(FHead, FReply, FWorker.Date(), keepAlive, FHttp10,
                       FSendCors ? std::string_view(FWorker.Limits().CorsOrigin) : std::string_view());
    // Measured from FBegun: the whole answer must go out within kBodyTimeout of its start.
    FDeadline = FBegun + kBodyTimeout;
    // Most answers fit in the socket's buffer: sent here, they go out
    // without a trip through the loop, and the next read begins at once.
    const std::array<asio::const_buffer, 2> answer{asio::buffer(FHead), asio::buffer(FReply.Body)};
    beast::error_code error;
    const std::size_t sent = FSocket.write_some(answer, error);
    // Three outcomes: nothing taken goes all by async_write; an error or a full send finishes
    // here; a partial send leaves the rest.
    if (error == asio::error::would_block) return WriteRest(0, keepAlive);
    if (error || sent == FHead.size() + FReply.Body.size()) return OnWritten(error, keepAlive);
    WriteRest(sent, keepAlive);
}

void HttpSession::WriteRest(std::size_t sent, bool keepAlive) {
    // Head 200 bytes, body 5000, 1200 sent: the head is done, and the body resumes at byte 1000.
    const std::size_t fromHead = std::min(sent, FHead.size());
    const std::array<asio::const_buffer, 2> rest{asio::buffer(FHead) + fromHead,
                                                 asio::buffer(FReply.Body) + (sent - fromHead)};
    asio::async_write(FSocket, rest, [self = shared_from_this(), keepAlive](beast::error_code error, std::size_t) {
        self->OnWritten(error, keepAlive);
    });
}

void HttpSession::OnWritten(beast::error_code error, bool keepAlive) {
    if (!error && FRefused) {
        beast::error_code ignored;
        // Half-closing tells the client nothing more comes while its remaining bytes are still
        // read.
        FSocket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
        FDeadline = std::chrono::steady_clock::now() + kLingerTimeout;
        return Linger();
    }
    if (error || !keepAlive) return Close();
    ReadNext();
}

void HttpSession::Linger() {
    // What is read is dropped, and clearing each round keeps the buffer from growing.
    FBuffer.clear();
    FSocket.async_read_some(FBuffer.prepare(16 * 1024), [self = shared_from_this()](beast::error_code error, std::size_t) {
        if (error) return self->Close();
        self->Linger();
    });
}

void HttpSession::Close() {
    // Closing cancels pending operations; their handlers then see errors and release the session.
    FWaitingForRequest = false;
    beast::error_code ignored;
    FSocket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    FSocket.close(ignored);
}

}  // namespace norrithd
