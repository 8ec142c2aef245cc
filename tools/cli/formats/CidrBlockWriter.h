// What `norrith export --format cidr` writes: a heading, then
// network,region,org for the addresses as lookup answers them, each
// record's addresses in the fewest CIDR blocks, in address order.
#pragma once

#include <cstdio>

#include "Database.h"

namespace cli {

// Texts in the handle's encoding, a UTF-8 byte order mark first with `bom`.
// Throws DatabaseError for a text that is not GBK, after the whole rows
// before it; std::runtime_error when `stream` refuses the output.
void WriteCidrBlocks(const Database& db, bool bom, std::FILE* stream);

}  // namespace cli
