// norrith make: a database from dump's lines, CSV ranges or CIDR blocks.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "AtomicFile.h"
#include "CidrBlockReader.h"
#include "Commands.h"
#include "CsvRangeReader.h"
#include "DumpLineReader.h"
#include "GbkText.h"
#include "QQWryWriter.h"

namespace cli {
namespace {

// Reads in 64 KiB chunks until fread returns 0, then tells end of input from a failed read by
// ferror; on failure it throws with the stream's name and the system's reason, so a partly read
// input is never returned as if whole.
std::string ReadAll(std::FILE* in, const std::string& name) {
    std::string bytes;
    char chunk[1 << 16];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) bytes.append(chunk, got);
    if (std::ferror(in)) throw CommandError(name + ": cannot read: " + std::strerror(errno));
    return bytes;
}

// "-" reads standard input, which is never closed here; a path is opened in binary mode, refused
// with its own message when fstat shows a folder, and closed whether reading succeeds or throws.
std::string ReadInput(const std::string& path, std::FILE* standardInput) {
    if (path == "-") return ReadAll(standardInput, "standard input");
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) throw CommandError(path + ": cannot open: " + std::strerror(errno));
    struct stat info {};
    if (::fstat(fileno(in), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(in);
        throw CommandError(path + ": is a folder");
    }
    // The catch closes the file and rethrows, so a read error does not leave it open.
    try {
        std::string bytes = ReadAll(in, path);
        std::fclose(in);
        return bytes;
    } catch (...) {
        std::fclose(in);
        throw;
    }
}

// Every format but Csv and Cidr goes to the dump line reader; all three readers share the one
// GbkText.
RecordLines ReadRecords(DataFormat format, std::string_view input, Encoding encoding, GbkText& gbk) {
    switch (format) {
        case DataFormat::Csv: return ReadCsvRanges(input, encoding, gbk);
        case DataFormat::Cidr: return ReadCidrBlocks(input, encoding, gbk);
        default: return ReadDumpLines(input, encoding, gbk);
    }
}

}  // namespace

// The output is compared with the input before anything is read; standard input has no path to
// compare. Every failure becomes a CommandError naming the input, or the output for the write.
int RunMake(const CommandLine& line, const Streams& io) {
    const std::string& inputPath = line.Args[0];
    const std::string& outputPath = line.Args[1];
    const std::string inputName = inputPath == "-" ? "standard input" : inputPath;
    if (inputPath != "-" && SameFile(inputPath, outputPath))
        throw CommandError(outputPath + ": is the input file itself; choose another OUTPUT");

    const std::string input = ReadInput(inputPath, io.In);
    GbkText gbk;
    RecordLines lines;
    try {
        lines = ReadRecords(line.Format, input, line.TextEncoding, gbk);
    } catch (const LineError& e) {
        throw CommandError(inputName + ":" + std::to_string(e.Line) + ": " + e.what());
    }
    // An input with no records is refused before any database is built.
    if (lines.Records.empty()) throw CommandError(inputName + ": holds no records");

    std::string database;
    try {
        database = qqwry::BuildDatabase(lines.Records);
    } catch (const qqwry::WriterError& e) {
        // The writer names a record; LineOf maps it back to the input line it came from.
        throw CommandError(inputName + ":" + std::to_string(lines.LineOf.at(e.Record)) + ": " + e.what());
    }
    try {
        WriteFileAtomically(outputPath, database);
    } catch (const std::runtime_error& e) {
        throw CommandError(outputPath + ": " + e.what());
    }
    return 0;
}

}  // namespace cli
