// What the CSV writers of export share: the heading line, a record's two
// text columns, and how a record whose texts cannot be written ends the
// output.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "Csv.h"
#include "Database.h"
#include "LineWriter.h"
#include "TextRenderer.h"

namespace cli {

// The byte order mark when asked for, then the heading line.
inline void WriteCsvHeading(LineWriter& out, bool bom, std::string_view heading) {
    if (bom) out.Buffer() += kUtf8Bom;
    out.Buffer() += heading;
    out.LineDone();
}

// A line is put in the buffer only once its texts are had, so that on
// standard output what was written before a bad text is whole lines, as
// dump leaves it.
[[noreturn]] inline void FlushAndRethrow(LineWriter& out) {
    out.Flush();
    throw;
}

// The record's Region and Org, which the handle gives in the output
// encoding already, once both can be written.
inline std::pair<const char*, const char*> RecordTexts(const TextRenderer& texts, const Database& db,
                                                       const norrith_record& r) {
    const char* problem = texts.ConvertedProblem(r.region);
    if (problem == nullptr) problem = texts.ConvertedProblem(r.org);
    if (problem != nullptr) throw DatabaseError(db.Path() + ": record " + std::to_string(r.index) + ": " + problem);
    return {r.region, r.org};
}

inline void AppendCsvTexts(std::string& out, std::pair<const char*, const char*> texts) {
    out.push_back(',');
    AppendCsvField(out, texts.first);
    out.push_back(',');
    AppendCsvField(out, texts.second);
}

}  // namespace cli
