// norrithd's command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace norrithd {

struct ListenAddress {
    std::string Host;  // dotted IPv4, as given
    uint16_t Port = 0;
};

struct ServerOptions {
    std::string DatabasePath;
    std::vector<ListenAddress> Listen;
    unsigned Threads = 0;
    std::size_t MaxBatch = 1000;
    std::size_t MaxBody = std::size_t{1} << 20;
    std::string CorsOrigin;  // empty: no CORS headers
    bool Help = false;
    bool Version = false;
};

// A command line that cannot be served as given; main prints it with the
// usage and exits with 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads argv[1..]; fills the defaults (127.0.0.1:8700, one thread a core).
ServerOptions ParseServerOptions(int argc, const char* const* argv);

extern const char* const kUsage;

}  // namespace norrithd
