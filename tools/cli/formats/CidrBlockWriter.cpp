/*
 * Writes each answering span that has a record as the CIDR blocks that ForEachCidrBlock splits it
 * into. Each block gets one line, and every line of a span repeats that span's two text columns.
 */
#include "CidrBlockWriter.h"

#include "AddressMap.h"
#include "AddressText.h"
#include "CsvRecordTexts.h"

namespace cli {

void WriteCidrBlocks(const Database& db, bool bom, std::FILE* stream) {
    const TextRenderer texts(db.TextEncoding());
    LineWriter out(stream);
    WriteCsvHeading(out, bom, "network,region,org");
    std::string textColumns;
    try {
        for (const AddressSpan& span : AnsweringRecords(db)) {
            // Addresses that no record answers write no line.
            if (span.Record == 0) continue;
            textColumns.clear();
            // The text columns are built once per span, before any of its block lines. A bad text
            // therefore throws before any line of that span is in the buffer.
            AppendCsvTexts(textColumns, RecordTexts(texts, db, db.Record(span.Record)));
            ForEachCidrBlock(span.Start, span.End, [&](uint32_t first, int prefix) {
                std::string& line = out.Buffer();
                AppendAddress(line, first);
                line.push_back('/');
                line += std::to_string(prefix);
                line += textColumns;
                out.LineDone();
            });
        }
    } catch (const DatabaseError&) {
        FlushAndRethrow(out);
    }
    out.Flush();
}

}  // namespace cli
