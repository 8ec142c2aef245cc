// One worker thread: its own event loop, its own listening sockets on the
// shared ports (SO_REUSEPORT, so the kernel spreads connections), its own
// router and its own reference to the database in service. A request runs
// to its end on one thread without waiting, so it reads the release that
// was current when it began; a new release only replaces the reference
// between requests, and the old handle closes when the last worker lets go.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <functional>
#include <memory>
#include <thread>
#include <unordered_set>
#include <vector>

#include "LoadedDatabase.h"
#include "Metrics.h"
#include "Router.h"
#include "ServerOptions.h"

namespace norrithd {

class HttpSession;

struct SessionLimits {
    std::size_t MaxBody;
    std::string CorsOrigin;
};

class Worker {
public:
    Worker(const ServerOptions& options, Metrics& metrics, MetricsShard& shard, const std::atomic<bool>& serving,
           DatabaseRef db);
    ~Worker();

    // Listens on `endpoint`; returns the port it got (for port 0). Throws
    // boost::system::system_error when the address cannot be had.
    uint16_t Listen(const boost::asio::ip::tcp::endpoint& endpoint);

    // Runs the loop on a thread of its own; `done` is called on that thread
    // when the loop has nothing left to do.
    void Start(std::function<void()> done);
    // From any thread: serve `db` from the next request on.
    void Publish(DatabaseRef db);
    // From any thread: stop accepting, close idle connections, and let the
    // requests in flight finish.
    void Stop();
    // From any thread: drop whatever is left.
    void Abort() { FContext.stop(); }
    void Join();

    // For the sessions, on this worker's thread.
    Router& GetRouter() { return FRouter; }
    const LoadedDatabase& Database() const { return *FDb; }
    MetricsShard& Shard() { return FShard; }
    bool Stopping() const { return FStopping; }
    const SessionLimits& Limits() const { return FLimits; }
    // The Date header's value, brought up to date by the sweep.
    std::string_view Date() const { return FDate; }
    void Register(HttpSession* session) { FSessions.insert(session); }
    void Unregister(HttpSession* session) { FSessions.erase(session); }

private:
    void Accept(boost::asio::ip::tcp::acceptor& acceptor);
    void Sweep();

    // One thread runs the loop, and only it touches the sockets; other
    // threads only post to it (Publish, Stop) or stop it, which stay locked.
    boost::asio::io_context FContext{BOOST_ASIO_CONCURRENCY_HINT_UNSAFE_IO};
    std::vector<std::unique_ptr<boost::asio::ip::tcp::acceptor>> FAcceptors;
    Router FRouter;
    MetricsShard& FShard;
    DatabaseRef FDb;
    SessionLimits FLimits;
    bool FStopping = false;
    std::unordered_set<HttpSession*> FSessions;
    boost::asio::steady_timer FSweep{FContext};
    std::string FDate;
    boost::asio::steady_timer FAcceptPause{FContext};
    std::thread FThread;
};

}  // namespace norrithd
