// norrith dump: every record as a line that norrith make reads back.
#include "AddressText.h"
#include "Commands.h"
#include "Database.h"
#include "GbkText.h"
#include "LineWriter.h"
#include "TextRenderer.h"

namespace cli {

int RunDump(const CommandLine& line, const Streams& io) {
    const Database db(line.Args[0]);
    GbkText gbk;
    TextRenderer texts(line.TextEncoding, gbk);
    LineWriter out(io.Out);
    std::string problem;
    for (int32_t i = 1; i <= db.Count(); ++i) {
        const TIPInfoRec* r = db.Record(i);
        if (r == nullptr) throw CommandError(db.Path() + ": record " + std::to_string(i) + " cannot be read");
        const std::string* region = texts.Exact(r->Region, problem);
        const std::string* org = region ? texts.Exact(r->Org, problem) : nullptr;
        if (org == nullptr) {
            // What was written so far is complete lines; the rest would not be.
            out.Flush();
            throw CommandError(db.Path() + ": record " + std::to_string(i) + ": " + problem);
        }
        std::string& buffer = out.Buffer();
        AppendAddress(buffer, r->StartIP);
        buffer.push_back('\t');
        AppendAddress(buffer, r->EndIP);
        buffer.push_back('\t');
        buffer += *region;
        buffer.push_back('\t');
        buffer += *org;
        out.LineDone();
    }
    out.Flush();
    return 0;
}

}  // namespace cli
