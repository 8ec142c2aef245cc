/*
 * Builds one worker per configured thread, all sharing the metrics, the serving flag and the first
 * database release, and drives them from the main thread. Listen opens every address on each
 * worker; Run starts the workers, then runs the control loop, where signals and the file watcher
 * call Reload or begin shutdown. Once that loop ends, Run clears the serving flag, asks each
 * worker to stop, waits up to kDrainTimeout for every loop to finish, aborts the ones that have
 * not, and joins them all.
 */
#include "Service.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "AddressText.h"

namespace norrithd {

namespace asio = boost::asio;

namespace {

// Reads Last() only when there is at least one record.
std::string Describe(const LoadedDatabase& db) {
    std::string text = db.Path() + ": " + std::to_string(db.Count()) + " records";
    if (db.Count() > 0) text += ", last record " + std::string(db.Last().region) + " " + db.Last().org;
    return text;
}

}  // namespace

Service::Service(const ServerOptions& options, DatabaseRef db)
    : FOptions(options), FDb(std::move(db)), FMetrics(options.Threads),
      FWatcher(FControl, options.DatabasePath, [this] { Reload("a new file"); }) {
    // Worker i gets metrics shard i, so each thread counts into its own shard.
    for (unsigned i = 0; i < options.Threads; ++i)
        FWorkers.push_back(std::make_unique<Worker>(options, FMetrics, FMetrics.Shard(i), FServing, FDb));
}

void Service::Listen() {
    for (const ListenAddress& listen : FOptions.Listen) {
        const std::string given = listen.Host + ":" + std::to_string(listen.Port);
        try {
            // A host that is not dotted IPv4 makes make_address_v4 throw system_error, which is
            // reported below with the address as given.
            asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4(listen.Host), listen.Port);
            // Port 0 is chosen by the first worker's socket; the others share it.
            endpoint.port(FWorkers.front()->Listen(endpoint));
            for (std::size_t i = 1; i < FWorkers.size(); ++i) FWorkers[i]->Listen(endpoint);
            std::fprintf(stderr, "listening on %s:%u\n", listen.Host.c_str(), endpoint.port());
        } catch (const boost::system::system_error& e) {
            throw std::runtime_error("cannot listen on " + given + ": " + e.code().message());
        }
    }
}

void Service::Run() {
    std::mutex mutex;
    std::condition_variable allDone;
    // Counts the loops still running; the callbacks run on the worker threads, hence the mutex.
    std::size_t running = FWorkers.size();
    for (auto& worker : FWorkers)
        worker->Start([&] {
            std::lock_guard lock(mutex);
            if (--running == 0) allDone.notify_all();
        });
    std::fprintf(stderr, "serving %s with %u threads\n", Describe(*FDb).c_str(), FOptions.Threads);

    FSignals.async_wait([this](boost::system::error_code error, int number) { OnSignal(error, number); });
    // Returns once the control loop has no pending wait left, which OnSignal arranges on SIGTERM
    // or SIGINT.
    FControl.run();

    FServing.store(false);
    for (auto& worker : FWorkers) worker->Stop();
    std::unique_lock lock(mutex);
    const bool drained = allDone.wait_for(lock, kDrainTimeout, [&] { return running == 0; });
    // Released before Abort and Join, because a worker still finishing needs this mutex in its
    // callback to finish.
    lock.unlock();
    if (!drained) {
        std::fprintf(stderr, "requests still in flight after %lld s: closing them\n",
                     static_cast<long long>(kDrainTimeout.count()));
        for (auto& worker : FWorkers) worker->Abort();
    }
    for (auto& worker : FWorkers) worker->Join();
    std::fprintf(stderr, "stopped\n");
}

void Service::OnSignal(boost::system::error_code error, int number) {
    // A cancelled wait ends here without waiting again.
    if (error) return;
    if (number == SIGHUP) {
        Reload("SIGHUP");
        // Each async_wait takes one signal, so after SIGHUP it is armed again.
        FSignals.async_wait([this](boost::system::error_code next, int nextNumber) { OnSignal(next, nextNumber); });
        return;
    }
    std::fprintf(stderr, "shutting down on %s: draining requests in flight\n", number == SIGTERM ? "SIGTERM" : "SIGINT");
    // With nothing left to wait for, the control loop ends.
    FWatcher.Cancel();
}

void Service::Reload(const char* why) {
    std::string error;
    DatabaseRef fresh = LoadedDatabase::Open(FOptions.DatabasePath, error);
    if (!fresh) {
        FMetrics.CountReload(false);
        std::fprintf(stderr, "reload on %s failed, still serving the release before: %s\n", why, error.c_str());
        return;
    }
    // Each worker swaps in the new release on its own thread between requests; the old one stays
    // open until its last holder lets go.
    for (auto& worker : FWorkers) worker->Publish(fresh);
    FDb = std::move(fresh);
    FMetrics.CountReload(true);
    std::fprintf(stderr, "reloaded on %s: %s\n", why, Describe(*FDb).c_str());
}

}  // namespace norrithd
