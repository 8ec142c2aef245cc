// A generated database shaped like a real one: half a million ordered,
// disjoint ranges covering the address space, with GBK texts drawn from a
// few thousand places and a few hundred organisations.
#pragma once

#include <string>

namespace bench {

// Path of the generated file, written once per process.
const std::string& BenchDatabasePath();

// The file's bytes.
const std::string& BenchDatabaseBytes();

}  // namespace bench
