// Reading what `norrith export --format cidr` writes, back into records:
// network,region,org, one record a block.
#pragma once

#include <string_view>

#include "Encoding.h"
#include "GbkText.h"
#include "RecordRules.h"

namespace cli {

// Throws LineError at the first row that breaks a rule of the CSV
// (Csv.h, CsvTable.h) or of the records (RecordRules.h), or whose network
// has bits set past its prefix.
RecordLines ReadCidrBlocks(std::string_view input, Encoding encoding, GbkText& gbk);

}  // namespace cli
