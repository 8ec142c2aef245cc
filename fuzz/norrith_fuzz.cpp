// libFuzzer target: hostile database files against the library.
//
// Each input is loaded over a known database, every record is fetched, and
// lookups and searches steered by the input run; then a second file is loaded
// over the first and the calls run again. Each file is opened as handles too,
// GBK and UTF-8, from the file and from memory, and the handles answer every
// call beside the six exports. Every answer is checked against a slow
// reference reading of the same bytes (see LibraryChecker.h); crashes,
// reads outside the image and hangs are caught by the sanitizers and by
// libFuzzer's -timeout and -rss_limit_mb.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "FuzzInput.h"
#include "LibraryChecker.h"
#include "lookup/Lookup.h"

namespace {

// The two records covering every address, sharing one text through a return redirect.
const std::string kKnownFile("\x19\0\0\0\x20\0\0\0"
                             "\xFF\xFF\xFF\0X\0Y\0"
                             "\xFF\xFF\xFF\xFF\x02\x0C\0\0\0"
                             "\0\0\0\0\x08\0\0"
                             "\0\0\0\x01\x10\0\0",
                             39);

// Memory-backed where the machine has it: the target writes a file per input.
std::string FuzzFilePath() {
    struct stat info;
    const std::string dir = stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && access("/dev/shm", W_OK) == 0
                                ? "/dev/shm"
                                : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    return dir + "/norrith-fuzz-" + std::to_string(getpid()) + ".dat";
}

TLibraryChecker& Checker() {
    static TLibraryChecker checker(FuzzFilePath());
    return checker;
}

// The input's bytes hashed: what it picks, it picks alike on every replay.
uint32_t InputHash(const uint8_t* data, size_t size) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

// A table costs each handle more than all its other calls on a small file,
// and a small file builds none (TLookup::kTableMinRecords). One input in 16
// has the handles of one of its two files build theirs whatever the size:
// 0 for the first file, 1 for the second; any other value for neither.
uint32_t FileWithTables(uint32_t hash) { return hash % 32; }

// Every file the fuzzer makes is small enough for packed slots; half the
// inputs that build tables have the full ones built in their place.
void BuildTables(bool always, bool packed) {
    norrith::TLookup::TableMinRecords.store(always ? 0 : norrith::TLookup::kTableMinRecords);
    norrith::TLookup::PackedImageLimit.store(packed ? norrith::kPackedImageLimit : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t hash = InputHash(data, size);
    const uint32_t withTables = FileWithTables(hash);
    const bool packed = (hash >> 5 & 1) == 0;
    const fuzzinput::Parts parts = fuzzinput::Split(data, size);
    fuzzinput::Control control(parts.Control);
    TLibraryChecker& checker = Checker();

    // Every input starts from the same loaded database, so that it replays alone.
    checker.Load(kKnownFile);

    BuildTables(withTables == 0, packed);
    checker.Load(parts.First);
    checker.FetchAll(control);
    checker.Lookups(control);
    checker.Searches(control);
    if (control.Byte() % 8 == 0) checker.OpenErrors();

    // A second file over the first: another input, the same file again, or
    // the first cut short (which must leave the first loaded).
    std::string second = parts.Second;
    if (!parts.HasSecond) {
        const uint8_t cut = control.Byte();
        second = cut % 4 == 0 ? parts.First : parts.First.substr(0, parts.First.size() * cut / 256);
    }
    BuildTables(withTables == 1, packed);
    checker.Load(second);
    checker.FetchAll(control);
    checker.Lookups(control);
    checker.Searches(control);
    return 0;
}
