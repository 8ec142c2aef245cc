// norrith export: the records as CSV ranges, CIDR blocks or a MaxMind DB.
#include <memory>

#include "AtomicFile.h"
#include "CidrBlockWriter.h"
#include "Commands.h"
#include "CsvRangeWriter.h"
#include "Database.h"
#include "MaxMindDbExport.h"

namespace cli {
namespace {

void Write(const CommandLine& line, const Database& db, std::FILE* stream) {
    switch (line.Format) {
        case DataFormat::Cidr: return WriteCidrBlocks(db, line.Bom, stream);
        case DataFormat::Mmdb: return WriteMaxMindDb(db, stream);
        default: return WriteCsvRanges(db, line.Bom, stream);
    }
}

}  // namespace

int RunExport(const CommandLine& line, const Streams& io) {
    const std::string& input = line.Args[0];
    const std::string& output = line.Args[1];
    // A MaxMind DB holds UTF-8 whatever --encoding says.
    const Encoding encoding = line.Format == DataFormat::Mmdb ? Encoding::Utf8 : line.TextEncoding;
    if (output == "-") {
        const Database db(input, encoding);
        Write(line, db, io.Out);
        return 0;
    }
    if (SameFile(input, output)) throw CommandError(output + ": is the database itself; choose another OUTPUT");
    // The output is checked, and its temporary file made, before the work.
    std::unique_ptr<AtomicFile> file;
    try {
        file = std::make_unique<AtomicFile>(output);
    } catch (const std::runtime_error& e) {
        throw CommandError(output + ": " + e.what());
    }
    const Database db(input, encoding);
    try {
        Write(line, db, file->Stream());
        file->Commit();
    } catch (const DatabaseError&) {
        throw;
    } catch (const std::runtime_error& e) {
        throw CommandError(output + ": " + e.what());
    }
    return 0;
}

}  // namespace cli
