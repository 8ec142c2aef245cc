// The service as a whole: the workers, and the main thread's loop that
// reloads the database on SIGHUP or a new file, and drains on SIGTERM or
// SIGINT. Log lines go to standard error, one per event.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <memory>
#include <vector>

#include "LoadedDatabase.h"
#include "Metrics.h"
#include "FileWatcher.h"
#include "ServerOptions.h"
#include "Worker.h"

namespace norrithd {

// How long requests in flight have to finish once shutdown begins.
inline constexpr std::chrono::seconds kDrainTimeout{10};

class Service {
public:
    // Throws std::system_error when the database's folder cannot be watched.
    Service(const ServerOptions& options, DatabaseRef db);

    // Opens every --listen socket and prints "listening on ADDR:PORT" for
    // each. Throws std::runtime_error naming the address that failed.
    void Listen();
    // Serves until SIGTERM or SIGINT, then drains.
    void Run();

private:
    void Reload(const char* why);
    void OnSignal(boost::system::error_code error, int number);

    const ServerOptions& FOptions;
    DatabaseRef FDb;  // the release in service, for logs
    Metrics FMetrics;
    std::atomic<bool> FServing{true};
    std::vector<std::unique_ptr<Worker>> FWorkers;
    boost::asio::io_context FControl{1};
    // Both from the start, so that a signal or a new file that comes as soon
    // as the service says it listens is not missed.
    boost::asio::signal_set FSignals{FControl, SIGHUP, SIGTERM, SIGINT};
    FileWatcher FWatcher;
};

}  // namespace norrithd
