// One client connection: reads requests with Beast's parser under the
// service's limits and timeouts, has the worker's router answer them, and
// writes the answers, keep-alive and pipelining included.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "Reply.h"

namespace norrithd {

class Worker;

// A client has this long to send a request's headers once it has begun,
// and to send its body after them.
inline constexpr std::chrono::seconds kHeaderTimeout{10};
inline constexpr std::chrono::seconds kBodyTimeout{60};
// A kept-alive connection with no request begun closes after this long.
inline constexpr std::chrono::seconds kIdleTimeout{60};
// Request line and headers together.
inline constexpr std::uint32_t kHeaderLimit = 8 * 1024;

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(boost::asio::ip::tcp::socket socket, Worker& worker);
    ~HttpSession();

    void Start();
    // On shutdown: a connection waiting for a request closes now; one with
    // a request in flight closes once it is answered.
    void StopIfIdle();

private:
    void ReadNext();
    void ReadHeader();
    void OnHeader(boost::beast::error_code error);
    void ReadBody();
    void OnRequestError(boost::beast::error_code error);
    void Respond();
    // An answer of our own to a request the parser refused; the connection
    // closes after it.
    void Refuse(unsigned status, std::string_view code, std::string_view why);
    void Write(bool keepAlive);
    void OnWritten(boost::beast::error_code error, bool keepAlive);
    void Close();

    boost::beast::tcp_stream FStream;
    boost::beast::flat_buffer FBuffer;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> FParser;
    boost::beast::http::response<boost::beast::http::span_body<const char>> FResponse;
    boost::beast::http::response<boost::beast::http::empty_body> FContinue;
    Reply FReply;
    Worker& FWorker;
    bool FWaitingForRequest = false;
    std::string_view FSentType;
    std::chrono::steady_clock::time_point FBegun;
};

}  // namespace norrithd
