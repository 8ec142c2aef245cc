/*
 * Reads network,region,org rows into records. CsvTable yields the rows and takes a first row as a
 * heading when its first field is no block. ParseBlock splits and checks each block. The network
 * and its host bits then give the record's first and last address, which go to RecordCollector
 * with the two texts.
 */
#include "CidrBlockReader.h"

#include <optional>

#include "AddressText.h"
#include "CsvTable.h"

namespace cli {
namespace {

struct Block {
    uint32_t Network;
    int Prefix;
};

// "a.b.c.d/n": the address in the dump's form, n 0..32 without leading
// zeros.
std::optional<Block> ParseBlock(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const auto network = ParseDumpAddress(text.substr(0, slash));
    const std::string_view bits = text.substr(slash + 1);
    // The prefix takes one or two digits with no leading zero, so "0" passes while "05" and "100"
    // fail. A network that is not a dump address fails here too.
    if (!network || bits.empty() || bits.size() > 2 || (bits.size() == 2 && bits[0] == '0')) return std::nullopt;
    int prefix = 0;
    for (const char c : bits) {
        if (c < '0' || c > '9') return std::nullopt;
        prefix = prefix * 10 + (c - '0');
    }
    // Two digits can reach 99, so "33" is only caught here.
    if (prefix > 32) return std::nullopt;
    return Block{*network, prefix};
}

// Gives the low 32 - prefix bits, set: /24 gives 0xFF and /32 gives 0. Prefix 0 is answered apart
// because shifting a 32-bit value by 32 is undefined.
uint32_t HostBits(int prefix) { return prefix == 0 ? 0xFFFFFFFFu : (uint32_t{1} << (32 - prefix)) - 1; }

}  // namespace

RecordLines ReadCidrBlocks(std::string_view input, Encoding encoding, GbkText& gbk) {
    CsvTable table(input, encoding, {"network", "region", "org"});
    RecordCollector records(encoding, gbk, false);
    const auto isBlock = [](std::string_view field) { return ParseBlock(field).has_value(); };
    CsvRow row;
    while (table.Next(row, isBlock)) {
        const auto block = ParseBlock(row.Fields[0]);
        if (!block)
            throw LineError(row.Line, table.Name(0) + ": " + Quoted(row.Fields[0]) +
                                          " is not a CIDR block (a dotted IPv4 address, '/', a prefix length "
                                          "0..32)");
        const uint32_t host = HostBits(block->Prefix);
        if ((block->Network & host) != 0)
            throw LineError(row.Line, table.Name(0) + ": " + Quoted(row.Fields[0]) + " has bits set past its /" +
                                          std::to_string(block->Prefix) + " prefix (the block begins at " +
                                          FormatAddress(block->Network & ~host) + ")");
        records.Add(row.Line, block->Network, block->Network | host, row.Fields[1], row.Fields[2],
                    "region (column 2)", "org (column 3)");
    }
    return records.Take();
}

}  // namespace cli
