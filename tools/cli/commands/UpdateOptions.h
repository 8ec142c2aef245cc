// What `norrith update` was asked to do, read from its command line. Both
// the tool, which refuses a bad line at once, and the update program read
// it here.
#pragma once

#include <cstdint>
#include <string>

#include "CommandLine.h"

namespace cli {

struct UpdateOptions {
    bool Rollback = false;
    std::string Url;   // empty for a rollback
    std::string File;
    std::string Sha256;     // lower-case hex, empty for none
    std::string Sha256Url;  // empty for none
    std::string CaCert;     // empty for the system's certificates
    unsigned Retries = 3;
    uint64_t MaxSize = uint64_t{256} << 20;
    unsigned LockTimeoutSeconds = 60;
    bool AllowShrink = false;
    bool Json = false;
};

// Throws UsageError for a line the update cannot run.
UpdateOptions ReadUpdateOptions(const CommandLine& line);

// The command table's check of an update line.
void CheckUpdateLine(const CommandLine& line);

}  // namespace cli
