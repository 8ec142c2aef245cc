/*
 * Builds a whole IPv4 MaxMind DB file. Neighbouring ranges with the same value are first joined.
 * TreeBuilder then splits the address space in halves from the top, making one node for each block
 * that no single range covers whole, and records each child as a node, no data, or a data offset.
 * Only once the node count is known does BuildIpv4Database choose a record size and turn each
 * child into a number. It then writes the nodes, 16 zero bytes, the data section, the marker, and
 * the metadata.
 */
#include "MmdbWriter.h"

#include <algorithm>
#include <stdexcept>

namespace cli::mmdb {
namespace {

constexpr std::size_t kSeparatorSize = 16;
// The marker is written without its terminating null byte.
constexpr char kMetadataMarker[] = "\xAB\xCD\xEFMaxMind.com";

// A record of the tree while it is built: a node number, no data, or the
// data at an offset; the numbers written follow once the node count is known.
struct Ref {
    enum Kind : uint8_t { Node, Empty, Data } What;
    uint32_t Value;
};

class TreeBuilder {
public:
    // Only a reference to the ranges is kept, so they must outlive the builder.
    explicit TreeBuilder(const std::vector<Range>& ranges) : FRanges(ranges) {}

    // The root is a node even when one value covers every address: a reader
    // always takes at least one step.
    void Build() { MakeNode(0, 32, 0, FRanges.size()); }

    const std::vector<std::pair<Ref, Ref>>& Nodes() const { return FNodes; }

private:
    // The block of 2^bits addresses from `start`, which ranges [first, last)
    // overlap.
    Ref Child(uint64_t start, int bits, std::size_t first, std::size_t last) {
        // The recursion ends here. With disjoint ranges, a one-address block meets at most one
        // range, which then covers it, so MakeNode is never reached with zero bits.
        if (first == last) return {Ref::Empty, 0};
        // 64 bits are needed because the block at 0 of 2^32 addresses would overflow 32 bits.
        const uint64_t end = start + (uint64_t{1} << bits) - 1;
        // A block becomes data only when one range covers all of it. Otherwise it is split again,
        // even where the overlapping ranges share a value but were not joined.
        if (last - first == 1 && FRanges[first].Start <= start && FRanges[first].End >= end)
            return {Ref::Data, FRanges[first].DataOffset};
        return {Ref::Node, MakeNode(start, bits, first, last)};
    }

    uint32_t MakeNode(uint64_t start, int bits, std::size_t first, std::size_t last) {
        // The number is taken before the children are made, so the root is 0 and every node comes
        // before its children.
        const auto number = static_cast<uint32_t>(FNodes.size());
        // The slot is filled only after both children exist. Their recursion can grow FNodes and
        // move its elements, so no reference to the slot may be held in the meantime.
        FNodes.emplace_back();
        const uint64_t half = uint64_t{1} << (bits - 1);
        const uint64_t leftEnd = start + half - 1;
        const auto begin = FRanges.begin();
        // Ranges that begin in the left half, and those that reach the right.
        const std::size_t leftLast = static_cast<std::size_t>(
            std::partition_point(begin + first, begin + last, [&](const Range& r) { return r.Start <= leftEnd; }) - begin);
        const std::size_t rightFirst = static_cast<std::size_t>(
            std::partition_point(begin + first, begin + last, [&](const Range& r) { return r.End <= leftEnd; }) - begin);
        const Ref left = Child(start, bits - 1, first, leftLast);
        const Ref right = Child(start + half, bits - 1, rightFirst, last);
        FNodes[number] = {left, right};
        return number;
    }

    const std::vector<Range>& FRanges;
    std::vector<std::pair<Ref, Ref>> FNodes;
};

// Neighbouring ranges with the same value make one; the tree is smaller for it.
std::vector<Range> Joined(const std::vector<Range>& ranges) {
    std::vector<Range> joined;
    joined.reserve(ranges.size());
    for (const Range& r : ranges) {
        // The sum is taken in 64 bits, so an End of 0xFFFFFFFF does not wrap to a match with Start
        // 0.
        if (!joined.empty() && joined.back().DataOffset == r.DataOffset && uint64_t{joined.back().End} + 1 == r.Start)
            joined.back().End = r.End;
        else
            joined.push_back(r);
    }
    return joined;
}

void AppendRecord(std::string& out, uint32_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// A 24-bit node is 6 bytes, a 28-bit one 7, and any other size is written as two 32-bit records in
// 8 bytes.
void AppendNode(std::string& out, uint16_t recordSize, uint32_t left, uint32_t right) {
    if (recordSize == 24) {
        AppendRecord(out, left, 3);
        AppendRecord(out, right, 3);
    } else if (recordSize == 28) {
        // The middle byte holds the top four bits of each record, left high.
        AppendRecord(out, left & 0xFFFFFF, 3);
        // Bits 24–27 of the left record go into the high nibble (>> 20 & 0xF0) and those of the
        // right into the low one.
        out.push_back(static_cast<char>(((left >> 20) & 0xF0) | ((right >> 24) & 0x0F)));
        AppendRecord(out, right & 0xFFFFFF, 3);
    } else {
        AppendRecord(out, left, 4);
        AppendRecord(out, right, 4);
    }
}

std::string EncodedMetadata(const Metadata& m, const Layout& layout) {
    std::string out;
    // The 9 must equal the number of key/value pairs appended below.
    AppendMapStart(out, 9);
    AppendString(out, "binary_format_major_version");
    AppendUnsigned(out, Type::Uint16, 2);
    AppendString(out, "binary_format_minor_version");
    AppendUnsigned(out, Type::Uint16, 0);
    AppendString(out, "build_epoch");
    AppendUnsigned(out, Type::Uint64, m.BuildEpoch);
    AppendString(out, "database_type");
    AppendString(out, m.DatabaseType);
    AppendString(out, "description");
    AppendMapStart(out, m.Description.size());
    for (const auto& [language, text] : m.Description) {
        AppendString(out, language);
        AppendString(out, text);
    }
    AppendString(out, "ip_version");
    AppendUnsigned(out, Type::Uint16, 4);
    AppendString(out, "languages");
    AppendArrayStart(out, m.Languages.size());
    for (const std::string& language : m.Languages) AppendString(out, language);
    AppendString(out, "node_count");
    AppendUnsigned(out, Type::Uint32, layout.NodeCount);
    AppendString(out, "record_size");
    AppendUnsigned(out, Type::Uint16, layout.RecordSize);
    return out;
}

}  // namespace

uint16_t SmallestRecordSize(uint64_t nodeCount, uint64_t dataSize) {
    // The largest record is a pointer into the data: node count + 16 + offset.
    const uint64_t needed = nodeCount + kSeparatorSize + dataSize;
    for (const uint16_t bits : {uint16_t{24}, uint16_t{28}, uint16_t{32}})
        if (needed <= (uint64_t{1} << bits)) return bits;
    return 0;
}

std::string BuildIpv4Database(const std::vector<Range>& ranges, const DataSection& data, const Metadata& metadata,
                              Layout* layoutOut, uint16_t leastRecordSize) {
    const std::vector<Range> joined = Joined(ranges);
    TreeBuilder tree(joined);
    tree.Build();
    const auto& nodes = tree.Nodes();

    Layout layout;
    layout.NodeCount = static_cast<uint32_t>(nodes.size());
    layout.RecordSize = SmallestRecordSize(nodes.size(), data.Bytes().size());
    // A record size of 0 means that even 32-bit records cannot hold every value.
    if (layout.RecordSize == 0) throw std::length_error("too many ranges and texts for a MaxMind DB");
    // leastRecordSize can only widen the records, never narrow them below what fits.
    layout.RecordSize = std::max(layout.RecordSize, leastRecordSize);

    const auto value = [&](const Ref& ref) -> uint32_t {
        switch (ref.What) {
            case Ref::Node: return ref.Value;
            // The node count, one past the last node, is the value a reader takes as no data.
            case Ref::Empty: return layout.NodeCount;
            case Ref::Data: break;
        }
        // A data record points past the nodes and the 16-byte separator into the data section.
        return static_cast<uint32_t>(layout.NodeCount + kSeparatorSize + ref.Value);
    };
    std::string out;
    // Each node takes two records of RecordSize bits, so RecordSize / 4 bytes. The 512 bytes leave
    // room for the marker and the metadata.
    out.reserve(nodes.size() * layout.RecordSize / 4 + kSeparatorSize + data.Bytes().size() + 512);
    for (const auto& [left, right] : nodes) AppendNode(out, layout.RecordSize, value(left), value(right));
    out.append(kSeparatorSize, '\0');
    out += data.Bytes();
    out.append(kMetadataMarker, sizeof kMetadataMarker - 1);
    out += EncodedMetadata(metadata, layout);
    if (layoutOut != nullptr) *layoutOut = layout;
    return out;
}

}  // namespace cli::mmdb
