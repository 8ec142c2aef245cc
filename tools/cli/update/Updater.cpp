#include "Updater.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "AtomicFile.h"
#include "Database.h"
#include "Fetcher.h"
#include "Json.h"
#include "JsonRecordWriter.h"
#include "RangeDiff.h"
#include "ReleaseFiles.h"
#include "ReleaseForm.h"
#include "Sha256.h"
#include "TextRenderer.h"
#include "UpdateLock.h"
#include "UpdateState.h"

namespace cli::update {
namespace {

// The file as fetched goes to its temporary file, and through the digest
// when one is to be checked.
class HashingSink : public BodySink {
public:
    HashingSink(TempFile& file, bool hashing) : FFile(file), FHashing(hashing) {}
    bool Restart(std::string& why) override {
        FHash.Reset();
        return FFile.Restart(why);
    }
    bool Write(const char* bytes, std::size_t size, std::string& why) override {
        if (FHashing) FHash.Add(bytes, size);
        return FFile.Write(bytes, size, why);
    }
    std::string Hex() { return FHash.Hex(); }

private:
    TempFile& FFile;
    bool FHashing;
    Sha256 FHash;
};

class TextSink : public BodySink {
public:
    bool Restart(std::string&) override {
        Text.clear();
        return true;
    }
    bool Write(const char* bytes, std::size_t size, std::string&) override {
        Text.append(bytes, size);
        return true;
    }
    std::string Text;
};

// The wait before the first retry, doubled for each further one. Tests
// shorten it through the environment.
unsigned FirstRetryWaitMs() {
    if (const char* text = std::getenv("NORRITH_UPDATE_RETRY_WAIT_MS")) {
        char* end = nullptr;
        const unsigned long ms = std::strtoul(text, &end, 10);
        if (end != text && *end == '\0' && ms <= 60000) return static_cast<unsigned>(ms);
    }
    return 1000;
}

// The last segment of a URL's path: the name sha256sum lists a file by.
std::string FileNameOf(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    const std::size_t scheme = path.find("://");
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || (scheme != std::string::npos && slash < scheme + 3)) return "";
    return path.substr(slash + 1);
}

// The digest that a sha256sum list gives for `name`: the line that names
// it, or the one line of a list of one.
std::string DigestFromList(const std::string& list, const std::string& name, const std::string& listUrl) {
    std::string only, named;
    int lines = 0;
    std::size_t at = 0;
    while (at < list.size()) {
        std::size_t end = list.find('\n', at);
        if (end == std::string::npos) end = list.size();
        std::string line = list.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        ++lines;
        // "HEX  name", or "HEX *name" for a file read in binary mode.
        const std::size_t space = line.find(' ');
        std::string hex = line.substr(0, space);
        for (char& c : hex) c = static_cast<char>(c >= 'A' && c <= 'F' ? c + 32 : c);
        if (hex.size() != 64 || hex.find_first_not_of("0123456789abcdef") != std::string::npos) continue;
        std::string file = space == std::string::npos ? "" : line.substr(space + 1);
        if (!file.empty() && (file[0] == ' ' || file[0] == '*')) file.erase(0, 1);
        if (lines == 1) only = hex;
        if (!name.empty() && (file == name || FileNameOf("/" + file) == name)) named = hex;
    }
    if (!named.empty()) return named;
    if (lines == 1 && !only.empty()) return only;
    throw UpdateFailure(listUrl + ": no SHA-256 for " + (name.empty() ? "the release" : name) +
                        " in the sha256sum list");
}

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at; (at = text.find(what)) != std::string::npos;) text.replace(at, what.size(), with);
    return text;
}

// The release opened as a database, or UpdateFailure with the library's
// reason.
std::unique_ptr<Database> OpenRelease(const std::string& path, const std::string& url) {
    try {
        return std::make_unique<Database>(path, Encoding::Gbk);
    } catch (const DatabaseError&) {
        char message[512] = "";
        norrith_db* db = nullptr;
        (void)norrith_open(path.c_str(), NORRITH_GBK, &db, message, sizeof message);
        norrith_close(db);
        throw UpdateFailure(url + ": not a database: " + Replaced(message, path, "the release"));
    }
}

struct Outcome {
    explicit Outcome(const char* result) : Result(result) {}
    const char* Result;  // "updated", "up to date", "rolled back"
    std::optional<uint32_t> OldRecords;
    uint32_t NewRecords = 0;
    std::optional<uint64_t> ChangedRanges;
    std::string LastText;      // as lookup shows it
    std::string LastJson;      // as info --format json gives it
};

void Print(const UpdateOptions& o, const std::string& file, const Outcome& r, std::FILE* out) {
    std::string line;
    if (o.Json) {
        line = "{";
        AppendJsonName(line, "file");
        AppendJsonString(line, file);
        if (!o.Rollback) {
            AppendJsonName(line, "url");
            AppendJsonString(line, o.Url);
        }
        AppendJsonName(line, "result");
        AppendJsonString(line, r.Result);
        if (r.NewRecords != 0) {
            AppendJsonName(line, "old_records");
            line += r.OldRecords ? std::to_string(*r.OldRecords) : "null";
            AppendJsonName(line, "new_records");
            line += std::to_string(r.NewRecords);
            AppendJsonName(line, "changed_ranges");
            line += r.ChangedRanges ? std::to_string(*r.ChangedRanges) : "null";
            AppendJsonName(line, "last_record");
            line += r.LastJson;
        }
        line += "}\n";
    } else {
        line = file + ": " + r.Result;
        if (r.NewRecords != 0) {
            line += ", records: " + (r.OldRecords ? std::to_string(*r.OldRecords) : std::string("none")) + " -> " +
                    std::to_string(r.NewRecords);
            if (r.ChangedRanges) line += ", changed ranges: " + std::to_string(*r.ChangedRanges);
            line += ", last record: " + r.LastText;
        }
        line += "\n";
    }
    std::fputs(line.c_str(), out);
}

void DescribeNew(const Database& db, Encoding encoding, Outcome& r) {
    r.NewRecords = db.Count();
    const norrith_record last = db.Record(db.Count());
    AppendShownRecord(r.LastText, last, encoding);
    JsonRecordWriter json(Encoding::Gbk);
    json.AppendRecord(r.LastJson, last);
}

// The number of changed ranges between the release that was in place and
// the one that is now, counted once the new one is live: readers get it
// without waiting for the comparison, which only describes the change.
// Both mappings still hold what was checked, whatever the names are now.
// Where the ranges cannot be counted (no memory for the comparison) the
// line goes without them and a word goes to standard error: the release
// is in place by then, and the run stays a success.
std::optional<uint64_t> ChangedRangesOrNone(const Database& old, const Database& now, const std::string& target) {
    try {
        return RangeDiff(old, now).CountChanges();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "norrith: %s: in place, but the changed ranges cannot be counted: %s\n", target.c_str(),
                     e.what());
        return std::nullopt;
    }
}

// The database in place, when there is one that opens.
std::unique_ptr<Database> OpenCurrent(const std::string& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) return nullptr;
    try {
        return std::make_unique<Database>(target, Encoding::Gbk);
    } catch (const DatabaseError&) {
        return nullptr;  // a broken file is replaced like a missing one
    }
}

void RollBack(const UpdateOptions& o, const std::string& target, Encoding encoding, std::FILE* out) {
    const std::string previous = PreviousOf(target);
    struct stat info {};
    if (::stat(previous.c_str(), &info) != 0) throw UpdateFailure(previous + ": no release before to roll back to");
    Outcome r("rolled back");
    const std::unique_ptr<Database> current = OpenCurrent(target);
    std::unique_ptr<Database> before;
    try {
        before = std::make_unique<Database>(previous, Encoding::Gbk);
    } catch (const DatabaseError& e) {
        throw UpdateFailure(e.what());
    }
    if (current) r.OldRecords = current->Count();
    DescribeNew(*before, encoding, r);
    SwapWithPrevious(target);
    // The state's ETag stays: the release rolled back from is not fetched
    // again, only a newer one. It now stands for the file rolled back to.
    const std::string statePath = target + ".state";
    UpdateState state = ReadState(statePath);
    if (!state.Url.empty()) {
        try {
            state.File = FileIdentity(target);
            WriteState(statePath, state);
        } catch (const std::exception& e) {
            // The state before names the file rolled back from, so the next
            // run fetches in full: nothing worse.
            std::fprintf(stderr, "norrith: %s: cannot note the rollback: %s\n", statePath.c_str(), e.what());
        }
    }
    if (current) r.ChangedRanges = ChangedRangesOrNone(*current, *before, target);
    Print(o, target, r, out);
}

void Update(const UpdateOptions& o, const std::string& target, Encoding encoding, std::FILE* out) {
    const std::string statePath = target + ".state";
    const UpdateState state = ReadState(statePath);
    FetchRequest request;
    request.Url = o.Url;
    request.CaCert = o.CaCert;
    request.Retries = o.Retries;
    request.FirstWaitMs = FirstRetryWaitMs();
    request.MaxSize = o.MaxSize;
    const std::string identity = FileIdentity(target);
    if (!identity.empty() && state.Url == o.Url && state.File == identity) {
        request.IfNoneMatch = state.ETag;
        request.IfModifiedSince = state.LastModified;
    }

    auto fetched = std::make_unique<TempFile>(target);
    HashingSink sink(*fetched, !o.Sha256.empty() || !o.Sha256Url.empty());
    FetchResult result;
    try {
        result = Fetch(request, sink);
    } catch (const FetchError& e) {
        throw UpdateFailure(e.what());
    }
    if (result.Status == 304) {
        Print(o, target, Outcome("up to date"), out);
        return;
    }

    std::string expected = o.Sha256;
    if (!o.Sha256Url.empty()) {
        FetchRequest listRequest = request;
        listRequest.Url = o.Sha256Url;
        listRequest.IfNoneMatch.clear();
        listRequest.IfModifiedSince.clear();
        listRequest.MaxSize = 1 << 20;
        TextSink list;
        try {
            (void)Fetch(listRequest, list);
        } catch (const FetchError& e) {
            throw UpdateFailure(e.what());
        }
        expected = DigestFromList(list.Text, FileNameOf(o.Url), o.Sha256Url);
    }
    if (!expected.empty()) {
        const std::string got = sink.Hex();
        if (got != expected)
            throw UpdateFailure(o.Url + ": checksum mismatch: SHA-256 " + got + ", expected " + expected);
    }

    std::unique_ptr<TempFile> release = std::move(fetched);
    if (const ReleaseForm form = FormOf(release->Descriptor()); form != ReleaseForm::Plain) {
        auto unpacked = std::make_unique<TempFile>(target);
        try {
            Unpack(release->Descriptor(), form, *unpacked, o.MaxSize);
        } catch (const UnpackError& e) {
            throw UpdateFailure(o.Url + ": " + e.what());
        }
        release = std::move(unpacked);
    }
    release->Finish();

    Outcome r("updated");
    const std::unique_ptr<Database> fresh = OpenRelease(release->Path(), o.Url);
    const std::unique_ptr<Database> current = OpenCurrent(target);
    if (current) {
        r.OldRecords = current->Count();
        if (!o.AllowShrink && uint64_t{fresh->Count()} * 2 < current->Count())
            throw UpdateFailure(o.Url + ": the release holds " + std::to_string(fresh->Count()) +
                                " records, fewer than half the " + std::to_string(current->Count()) + " of " +
                                target + " (--allow-shrink accepts it)");
    }
    DescribeNew(*fresh, encoding, r);
    release->PutInPlace();
    try {
        WriteState(statePath, UpdateState{o.Url, result.ETag, result.LastModified, FileIdentity(target)});
    } catch (const std::exception& e) {
        // The release is in place. The state before no longer matches the
        // file, so the next run fetches in full: nothing worse.
        std::fprintf(stderr, "norrith: %s: cannot keep what the fetch brought: %s\n", statePath.c_str(), e.what());
    }
    // FILE.previous against FILE, as the mappings hold them.
    if (current) r.ChangedRanges = ChangedRangesOrNone(*current, *fresh, target);
    Print(o, target, r, out);
}

}  // namespace

void RunUpdate(const UpdateOptions& o, Encoding encoding, std::FILE* out) {
    std::string target;
    try {
        target = ResolveOutputPath(o.File);
    } catch (const std::runtime_error& e) {
        throw UpdateFailure(o.File + ": " + e.what());
    }
    const UpdateLock lock(target + ".lock", o.LockTimeoutSeconds);
    RemoveLeftovers(target);
    if (o.Rollback)
        RollBack(o, target, encoding, out);
    else
        Update(o, target, encoding, out);
}

}  // namespace cli::update
