/*
 * Writes one CSV line for each stored record, indexes 1 through Count(), from the record's own
 * first and last address rather than from the answering spans.
 */
#include "CsvRangeWriter.h"

#include "AddressText.h"
#include "CsvRecordTexts.h"

namespace cli {

void WriteCsvRanges(const Database& db, bool bom, std::FILE* stream) {
    const TextRenderer texts(db.TextEncoding());
    LineWriter out(stream);
    WriteCsvHeading(out, bom, "start_ip,end_ip,region,org");
    try {
        for (uint32_t i = 1; i <= db.Count(); ++i) {
            const norrith_record r = db.Record(i);
            // The texts are checked before the line is begun. A throw then leaves only whole lines
            // in the buffer for FlushAndRethrow.
            const auto recordTexts = RecordTexts(texts, db, r);
            std::string& line = out.Buffer();
            AppendAddress(line, r.first);
            line.push_back(',');
            AppendAddress(line, r.last);
            AppendCsvTexts(line, recordTexts);
            out.LineDone();
        }
    } catch (const DatabaseError&) {
        FlushAndRethrow(out);
    }
    out.Flush();
}

}  // namespace cli
