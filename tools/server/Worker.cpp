/*
 * Gives one thread its own event loop, listening sockets and database reference. Start arms an
 * accept on each socket and a one-second sweep, then runs the loop on a new thread and calls
 * `done` when the loop runs out of work. Sessions register themselves; the sweep refreshes the
 * Date value and checks their deadlines. Stop, posted to the loop, closes the sockets and idle
 * sessions, and the loop ends once the sessions left have finished and the sweep stops rearming.
 */
#include "Worker.h"

#include <boost/asio/post.hpp>
#include <boost/asio/socket_base.hpp>
#include <sys/socket.h>

#include "HttpSession.h"
#include "ResponseHead.h"

namespace norrithd {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

Worker::Worker(const ServerOptions& options, Metrics& metrics, MetricsShard& shard,
               const std::atomic<bool>& serving, DatabaseRef db)
    : FRouter(options.MaxBatch, metrics, shard, serving), FShard(shard), FDb(std::move(db)),
      FLimits{options.MaxBody, options.CorsOrigin} {}

// Joining here means the thread is never still joinable when it is destroyed, which would end the
// process.
Worker::~Worker() { Join(); }

uint16_t Worker::Listen(const tcp::endpoint& endpoint) {
    auto acceptor = std::make_unique<tcp::acceptor>(FContext);
    acceptor->open(endpoint.protocol());
    acceptor->set_option(asio::socket_base::reuse_address(true));
    const int on = 1;
    // Set before bind, so every worker's socket can bind the same address and port.
    if (::setsockopt(acceptor->native_handle(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0)
        throw boost::system::system_error(errno, boost::system::system_category(), "SO_REUSEPORT");
    acceptor->bind(endpoint);
    acceptor->listen(asio::socket_base::max_listen_connections);
    // Reports the port the kernel chose when the endpoint asked for port 0.
    const uint16_t port = acceptor->local_endpoint().port();
    FAcceptors.push_back(std::move(acceptor));
    return port;
}

void Worker::Start(std::function<void()> done) {
    // Armed before the thread starts, so run() has work and does not return at once.
    for (auto& acceptor : FAcceptors) Accept(*acceptor);
    Sweep();
    FThread = std::thread([this, done = std::move(done)] {
        FContext.run();
        done();
    });
}

void Worker::Accept(tcp::acceptor& acceptor) {
    acceptor.async_accept([this, &acceptor](boost::system::error_code error, tcp::socket socket) {
        // After Stop closes the socket, the pending accept ends here without being armed again.
        if (FStopping || !acceptor.is_open()) return;
        if (!error) {
            // A failure here only leaves Nagle on; the connection is served all the same.
            socket.set_option(tcp::no_delay(true), error);
            std::make_shared<HttpSession>(std::move(socket), *this)->Start();
            return Accept(acceptor);
        }
        // Out of descriptors and the like: try again a little later rather
        // than spin while connections close.
        FAcceptPause.expires_after(std::chrono::milliseconds(50));
        FAcceptPause.async_wait([this, &acceptor](boost::system::error_code) { Accept(acceptor); });
    });
}

void Worker::Sweep() {
    FDate = HttpDate(std::time(nullptr));
    FSweep.expires_after(std::chrono::seconds(1));
    FSweep.async_wait([this](boost::system::error_code error) {
        if (error) return;
        const auto now = std::chrono::steady_clock::now();
        // Closing a session unregisters it only once its operation ends,
        // but walk a copy all the same.
        const std::vector<HttpSession*> sessions(FSessions.begin(), FSessions.end());
        for (HttpSession* session : sessions) session->CheckDeadline(now);
        // Stops rearming once stopping with no sessions left, so the loop can run out of work.
        if (!FStopping || !FSessions.empty()) Sweep();
    });
}

void Worker::Publish(DatabaseRef db) {
    // Posted, so FDb changes only on this worker's thread, between handlers.
    asio::post(FContext, [this, db = std::move(db)]() mutable { FDb = std::move(db); });
}

void Worker::Stop() {
    asio::post(FContext, [this] {
        FStopping = true;
        for (auto& acceptor : FAcceptors) {
            boost::system::error_code ignored;
            acceptor->close(ignored);
        }
        const std::vector<HttpSession*> sessions(FSessions.begin(), FSessions.end());
        // Busy sessions are left to finish their requests.
        for (HttpSession* session : sessions) session->StopIfIdle();
    });
}

void Worker::Join() {
    // The joinable check lets Run join first and the destructor join again.
    if (FThread.joinable()) FThread.join();
}

}  // namespace norrithd
