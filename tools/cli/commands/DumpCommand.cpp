// norrith dump: every record as a line that norrith make reads back.
#include "AddressText.h"
#include "Commands.h"
#include "Database.h"
#include "JsonRecordWriter.h"
#include "LineWriter.h"
#include "TextRenderer.h"

namespace cli {
namespace {

// Every text fits a JSON line: nothing is refused.
void DumpJson(const CommandLine& line, const Streams& io) {
    const Database db(line.Args[0], Encoding::Utf8);
    JsonRecordWriter records(Encoding::Utf8);
    LineWriter out(io.Out);
    for (uint32_t i = 1; i <= db.Count(); ++i) {
        records.AppendRecord(out.Buffer(), db.Record(i));
        out.LineDone();
    }
    out.Flush();
}

}  // namespace

int RunDump(const CommandLine& line, const Streams& io) {
    if (line.Format == DataFormat::Json) {
        DumpJson(line, io);
        return 0;
    }
    const Database db(line.Args[0], line.TextEncoding);
    const TextRenderer texts(line.TextEncoding);
    LineWriter out(io.Out);
    for (uint32_t i = 1; i <= db.Count(); ++i) {
        const norrith_record r = db.Record(i);
        const char* problem = texts.ExactProblem(r.region);
        if (problem == nullptr) problem = texts.ExactProblem(r.org);
        if (problem != nullptr) {
            // What was written so far is complete lines; the rest would not be.
            out.Flush();
            throw CommandError(db.Path() + ": record " + std::to_string(i) + ": " + problem);
        }
        std::string& buffer = out.Buffer();
        AppendAddress(buffer, r.first);
        buffer.push_back('\t');
        AppendAddress(buffer, r.last);
        buffer.push_back('\t');
        buffer += r.region;
        buffer.push_back('\t');
        buffer += r.org;
        out.LineDone();
    }
    out.Flush();
    return 0;
}

}  // namespace cli
