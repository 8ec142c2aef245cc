// norrithd: IPv4 location lookups over HTTP from a database that is
// reloaded in place. Exits with 0 after a shutdown, 1 when the database or
// a listening address cannot be served at start, 2 for a usage error.
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "BrevandVersion.h"
#include "Service.h"
#include "ServerOptions.h"

int main(int argc, char** argv) {
    using namespace norrithd;
    ServerOptions options;
    try {
        options = ParseServerOptions(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "norrithd: %s\n%s", e.what(), kUsage);
        return 2;
    }
    if (options.Help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.Version) {
        std::printf("norrithd %s\n", BREVAND_VERSION);
        return 0;
    }
    // A client gone while we write is an error code of that write, not a
    // signal that ends the service.
    std::signal(SIGPIPE, SIG_IGN);

    // Absolute, so that /v1/database and the logs say which file it is.
    std::error_code ignored;
    const auto absolute = std::filesystem::absolute(options.DatabasePath, ignored);
    if (!absolute.empty()) options.DatabasePath = absolute.lexically_normal().string();

    std::string error;
    DatabaseRef db = LoadedDatabase::Open(options.DatabasePath, error);
    if (!db) {
        std::fprintf(stderr, "norrithd: %s\n", error.c_str());
        return 1;
    }
    try {
        Service service(options, std::move(db));
        service.Listen();
        service.Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "norrithd: %s\n", e.what());
        return 1;
    }
    return 0;
}
