// norrith-update: norrith update, run by the norrith tool (which execs it
// with its own arguments), apart so that libcurl and libarchive load only
// for an update.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Fetcher.h"
#include "Updater.h"
#include "UpdateOptions.h"

int main(int argc, char** argv) {
    // A write past a file-size limit fails with EFBIG and is reported,
    // instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        const cli::CommandLine line = cli::ParseCommandLine(args);
        if (line.Help || line.Version || line.Command != "update") {
            std::fputs(line.Version && !line.Help ? cli::VersionText().c_str() : cli::HelpText("update").c_str(), stdout);
            return 0;
        }
        const cli::UpdateOptions options = cli::ReadUpdateOptions(line);
        cli::update::StartFetching();
        cli::update::RunUpdate(options, line.TextEncoding, stdout);
    } catch (const cli::UsageError& e) {
        std::fprintf(stderr, "norrith: %s (try 'norrith update --help')\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "norrith: %s\n", e.what());
        return 1;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("norrith: cannot write to standard output\n", stderr);
        return 1;
    }
    return 0;
}
