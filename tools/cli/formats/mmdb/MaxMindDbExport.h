// What `norrith export --format mmdb` writes: a MaxMind DB (format 2.0,
// IPv4) mapping each address that a record holds to {"region", "org"} as
// lookup answers.
#pragma once

#include <cstdio>

#include "Database.h"

namespace cli {

// `db` opened in UTF-8, whatever the output encoding: a MaxMind DB holds
// UTF-8 texts. Throws DatabaseError for a text that is not GBK or texts
// too many to keep, before anything is written; std::runtime_error for an
// output too large for the format or that `stream` refuses.
void WriteMaxMindDb(const Database& db, std::FILE* stream);

}  // namespace cli
