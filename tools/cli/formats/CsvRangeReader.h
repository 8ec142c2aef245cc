// Reading what `norrith export --format csv` writes, back into records:
// start_ip,end_ip,region,org, one record a row.
#pragma once

#include <string_view>

#include "Encoding.h"
#include "GbkText.h"
#include "RecordRules.h"

namespace cli {

// Throws LineError at the first row that breaks a rule of the CSV
// (Csv.h, CsvTable.h) or of the records (RecordRules.h).
RecordLines ReadCsvRanges(std::string_view input, Encoding encoding, GbkText& gbk);

}  // namespace cli
