// The JSON bodies of the answers, written straight into a reused buffer.
// Records have the fields of `norrith lookup --format json`, plus `network`
// for an address's answer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "norrith.h"

namespace norrithd {

class LoadedDatabase;

// The largest CIDR block that holds `address` and lies within first..last
// (which must hold it), as "a.b.c.d/n".
void AppendNetwork(std::string& out, uint32_t address, uint32_t first, uint32_t last);

// {"address":...,"index":...,"first":...,"last":...,"region":...,"org":...,"network":...}
void AppendAddressRecord(std::string& out, uint32_t address, const norrith_record& record);

// {"index":...,"first":...,"last":...,"region":...,"org":...}
void AppendRecord(std::string& out, const norrith_record& record);

// {"code":"...","error":"..."}; `error` is our own text.
void AppendError(std::string& out, std::string_view code, std::string_view error);

// The 404 of an address no record holds.
void AppendNotFound(std::string& out, uint32_t address);

// The 400 of a text that is not a dotted IPv4 address.
void AppendAddressInvalid(std::string& out);

// /v1/database: path, size, record count, last record, load time.
void AppendDatabaseInfo(std::string& out, const LoadedDatabase& db);

}  // namespace norrithd
