/*
 * Turns the command line into ServerOptions, throwing UsageError with a message for any bad
 * argument. One pass over argv sorts each argument into a positional path, a switch, or an option
 * whose value follows "=" or comes as the next argument, and each value is parsed at once. After
 * the pass, help and version return as they are. Only then is exactly one DATABASE required and
 * the listen address and thread count given defaults.
 */
#include "ServerOptions.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <thread>

#include "AddressText.h"

namespace norrithd {

const char* const kUsage =
    "Usage: norrithd [OPTIONS] DATABASE\n"
    "Answers lookups in the IPv4 location database DATABASE over HTTP, and\n"
    "reloads it on SIGHUP or when a new file is renamed into its place.\n"
    "\n"
    "  --listen ADDR:PORT    listen on ADDR:PORT (repeatable; default 127.0.0.1:8700;\n"
    "                        port 0 picks a free port)\n"
    "  --threads N           worker threads (default: one a core)\n"
    "  --max-batch N         most addresses in one POST /v1/ip (default 1000)\n"
    "  --max-body BYTES      largest request body (default 1048576)\n"
    "  --cors-origin ORIGIN  send Access-Control-Allow-Origin: ORIGIN to requests\n"
    "                        with an Origin header (default: off)\n"
    "  -h, --help            show this help and exit\n"
    "  --version             show the version and exit\n"
    "\n"
    "Routes: GET /v1/ip/ADDRESS, POST /v1/ip, GET /v1/search, GET /v1/database,\n"
    "GET /healthz, GET /readyz, GET /metrics. See norrithd(8).\n";

namespace {

// The range is inclusive and the whole text must be a number: for --threads, "0", "8x" and "-1"
// all throw.
template <typename Number>
Number ParseNumber(std::string_view option, std::string_view text, Number least, Number most) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < least || value > most)
        throw UsageError(std::string(option) + " takes a number from " + std::to_string(least) + " to " +
                         std::to_string(most) + ", not '" + std::string(text) + "'");
    return value;
}

ListenAddress ParseListen(std::string_view text) {
    // The last colon splits host from port; port 0 is let through.
    const std::size_t colon = text.rfind(':');
    const std::string bad = "--listen takes ADDR:PORT with a dotted IPv4 address, not '" + std::string(text) + "'";
    if (colon == std::string_view::npos) throw UsageError(bad);
    const std::string_view host = text.substr(0, colon);
    // The host only has to parse as a dotted IPv4 address; it is kept as the text given.
    if (!cli::ParseDumpAddress(host)) throw UsageError(bad);
    const auto port = ParseNumber<unsigned>("--listen's port", text.substr(colon + 1), 0, 65535);
    return {std::string(host), static_cast<uint16_t>(port)};
}

}  // namespace

ServerOptions ParseServerOptions(int argc, const char* const* argv) {
    ServerOptions options;
    bool optionsEnded = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // After "--", a lone "-" and anything not starting with '-' are positional.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            options.Help = true;
            continue;
        }
        if (arg == "--version") {
            options.Version = true;
            continue;
        }
        // --name=value and --name value alike.
        std::string_view name = arg;
        std::string_view value;
        bool hasValue = false;
        // Only "--" options are split at "=", so "--listen=" gives an empty value rather than
        // taking the next argument.
        if (const std::size_t eq = arg.find('='); eq != std::string_view::npos && arg.starts_with("--")) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        const bool known = name == "--listen" || name == "--threads" || name == "--max-batch" ||
                           name == "--max-body" || name == "--cors-origin";
        if (!known) throw UsageError("unknown option '" + std::string(arg) + "'");
        if (!hasValue) {
            // The next argument is taken whatever it looks like: "--threads --help" fails as a
            // number.
            if (i + 1 >= argc) throw UsageError(std::string(name) + " needs a value");
            value = argv[++i];
        }
        // --listen adds to a list; every other option keeps its last value.
        if (name == "--listen")
            options.Listen.push_back(ParseListen(value));
        else if (name == "--threads")
            options.Threads = ParseNumber<unsigned>(name, value, 1, 1024);
        else if (name == "--max-batch")
            options.MaxBatch = ParseNumber<std::size_t>(name, value, 1, 10'000'000);
        else if (name == "--max-body")
            options.MaxBody = ParseNumber<std::size_t>(name, value, 1, std::size_t{1} << 30);
        else {
            // A header value: no line breaks or other control characters.
            for (const char c : value)
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                    throw UsageError("--cors-origin takes an origin such as https://app.example.net");
            // An empty origin, as from "--cors-origin=", is refused too.
            if (value.empty()) throw UsageError("--cors-origin takes an origin such as https://app.example.net");
            options.CorsOrigin = value;
        }
    }
    // Help and version skip the DATABASE check, so --help alone succeeds.
    if (options.Help || options.Version) return options;
    if (positional.size() != 1)
        throw UsageError(positional.empty() ? "no DATABASE given" : "only one DATABASE may be given");
    options.DatabasePath = positional[0];
    // The default address applies only when no --listen was given.
    if (options.Listen.empty()) options.Listen.push_back({"127.0.0.1", 8700});
    // 0 means --threads was not given, since its range starts at 1; hardware_concurrency can
    // itself report 0, hence the floor of 1.
    if (options.Threads == 0) options.Threads = std::max(1u, std::thread::hardware_concurrency());
    return options;
}

}  // namespace norrithd
