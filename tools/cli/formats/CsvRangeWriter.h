// What `norrith export --format csv` writes: a heading, then
// start_ip,end_ip,region,org, one row a record in record order.
#pragma once

#include <cstdio>

#include "Database.h"

namespace cli {

// Texts in the handle's encoding, a UTF-8 byte order mark first with `bom`.
// Throws DatabaseError for a text that is not GBK, after the whole rows
// before it; std::runtime_error when `stream` refuses the output.
void WriteCsvRanges(const Database& db, bool bom, std::FILE* stream);

}  // namespace cli
