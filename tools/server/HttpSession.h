// One client connection: reads requests with Beast's parser under the
// service's limits and timeouts, has the worker's router answer them, and
// writes the answers, keep-alive and pipelining included.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Reply.h"
#include "RequestArena.h"

namespace norrithd {

class Worker;

// A client has this long to send a request's headers once it has begun
// (give or take the worker's sweep, a second), and to send its body or take
// an answer.
inline constexpr std::chrono::seconds kHeaderTimeout{10};
inline constexpr std::chrono::seconds kBodyTimeout{60};
// A kept-alive connection with no request begun closes after this long.
inline constexpr std::chrono::seconds kIdleTimeout{60};

using SteadyTime = std::chrono::steady_clock::time_point;
// Request line and headers together.
inline constexpr std::uint32_t kHeaderLimit = 8 * 1024;
// How long a refused request's remains are read and dropped.
inline constexpr std::chrono::seconds kLingerTimeout{2};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(boost::asio::ip::tcp::socket socket, Worker& worker);
    ~HttpSession();

    void Start();
    // On shutdown: a connection waiting for a request closes now; one with
    // a request in flight closes once it is answered.
    void StopIfIdle();
    // From the worker's sweep, once a second: closes a connection past its
    // deadline. Timeouts are kept this way rather than with a timer per
    // operation, which would cost more than the rest of a lookup.
    void CheckDeadline(SteadyTime now);

private:
    void ReadNext();
    // Reads more of the request; the parser is fed by Parse, not by Beast's
    // composed reads, so that a request already in the buffer costs no read.
    void Receive();
    void OnReceived(boost::beast::error_code error, std::size_t bytes);
    void Parse();
    void OnRequestError(boost::beast::error_code error);
    void Respond();
    // An answer of our own to a request the parser refused; the connection
    // closes after it.
    void Refuse(unsigned status, std::string_view code, std::string_view why);
    void Write(bool keepAlive);
    void WriteRest(std::size_t sent, bool keepAlive);
    void OnWritten(boost::beast::error_code error, bool keepAlive);
    // After a refusal: no more answers, but what the client still sends is
    // read and dropped for a while, so that closing with it unread does not
    // reset the connection before the client has read the refusal.
    void Linger();
    void Close();

    boost::asio::ip::tcp::socket FSocket;
    boost::beast::flat_buffer FBuffer;
    RequestArena FArena;  // declared before the parser, which gives back into it
    using Parser = boost::beast::http::request_parser<boost::beast::http::string_body, ArenaAllocator<char>>;
    std::optional<Parser> FParser;
    std::string FHead;  // of the answer being written
    bool FHttp10 = false;
    bool FSendCors = false;
    boost::beast::http::response<boost::beast::http::empty_body> FContinue;
    Reply FReply;
    Worker& FWorker;
    bool FWaitingForRequest = false;
    bool FRefused = false;
    bool FHeaderBegun = false;  // while waiting: a byte of the request has come
    SteadyTime FDeadline;
    std::chrono::steady_clock::time_point FBegun;
};

}  // namespace norrithd
