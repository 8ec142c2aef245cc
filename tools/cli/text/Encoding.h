// The encoding of the tool's input and output texts.
#pragma once

namespace cli {

enum class Encoding { Utf8, Gbk };

}  // namespace cli
