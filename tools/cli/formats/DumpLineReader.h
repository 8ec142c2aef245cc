// Reading the lines that norrith make takes by default, in the format
// norrith dump writes: start<TAB>end<TAB>Region<TAB>Org, one record a line,
// addresses in the dump's form.
#pragma once

#include <string_view>

#include "Encoding.h"
#include "GbkText.h"
#include "RecordRules.h"

namespace cli {

// Throws LineError at the first line that breaks a rule (RecordRules.h),
// or that holds a TAB or CR in a text.
RecordLines ReadDumpLines(std::string_view input, Encoding encoding, GbkText& gbk);

}  // namespace cli
