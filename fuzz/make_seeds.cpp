// Writes the fuzz target's seed corpus into the folder named on the command
// line: the 39-byte example file, every form of location field, the header
// checks at their boundaries, files built by the writer, and inputs with a
// control part and a second file.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "QQWryWriter.h"

using namespace std::string_literals;

namespace {

std::string U32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}
std::string U24(uint32_t v) { return U32(v).substr(0, 3); }
std::string Header(uint32_t first, uint32_t last) { return U32(first) + U32(last); }
std::string Entry(uint32_t startIp, uint32_t recordOffset) { return U32(startIp) + U24(recordOffset); }
std::string Move(uint32_t target) { return "\x01"s + U24(target); }
std::string Return(uint32_t target) { return "\x02"s + U24(target); }
uint32_t Ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; }

std::string WorkedFile() {
    return Header(25, 32) + U32(0x00FFFFFF) + "X\0Y\0"s + U32(0xFFFFFFFF) + "\x02\x0C\0\0\0"s +
           Entry(0x00000000, 8) + Entry(0x01000000, 16);
}

// One record whose location fields start at offset 20 and run to the end.
constexpr uint32_t kFields = 20;
std::string FieldFile(const std::string& fields) {
    return Header(9, 10) + "\0"s + Entry(Ip(1, 2, 3, 0), 16) + U32(Ip(1, 2, 3, 255)) + fields;
}

std::string MoveChain(int count) {
    std::string fields;
    for (int i = 0; i < count; ++i) fields += Move(kFields + 4 * static_cast<uint32_t>(i + 1));
    return fields + "Z\0W\0"s;
}

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// `size` zero bytes under the given header: zeroed entries point at offset 0.
std::string ZeroFile(uint32_t first, uint32_t last, size_t size) {
    std::string bytes(size, '\0');
    const std::string header = Header(first, last);
    bytes.replace(0, std::min<size_t>(8, size), header.substr(0, std::min<size_t>(8, size)));
    return bytes;
}

std::vector<std::pair<std::string, std::string>> Seeds() {
    std::vector<std::pair<std::string, std::string>> seeds = {
        {"worked", WorkedFile()},
        // Location field forms.
        {"field-inline", FieldFile("AB\0CD\0"s)},
        {"field-empty-hides", FieldFile("\0X\0"s)},
        {"field-ff-hides", FieldFile("\xFFX\0Y\0"s)},
        {"field-move", FieldFile(Move(24) + "X\0Y\0"s)},
        {"field-return", FieldFile(Return(26) + "O\0R\0"s)},
        {"field-return-org", FieldFile("R\0"s + Return(20))},
        {"field-move-to-return", FieldFile(Move(24) + Return(30) + "O\0R\0"s)},
        {"field-move-to-move", FieldFile(Move(24) + Move(28) + "X\0Y\0"s)},
        {"field-chain-16", FieldFile(MoveChain(16))},
        {"field-chain-17", FieldFile(MoveChain(17))},
        {"field-move-cycle", FieldFile(Move(20))},
        {"field-return-cycle", FieldFile(Return(20) + "O\0"s)},
        {"field-past-end", FieldFile(Move(0xFFFFFF))},
        {"field-return-past-end", FieldFile(Return(0xFFFFFF) + "O\0"s)},
        {"field-cut-offset", FieldFile("\x02\x14\x00"s)},
        {"field-cut-text", FieldFile("ABC"s)},
        {"field-cut-org", FieldFile("A\0BC"s)},
        {"field-to-header", FieldFile(Move(0))},
        {"field-gbk", FieldFile("\xB1\xB1\xBE\xA9\xCA\xD0" "abc\0\xB0\x41" "A\0"s)},
        // Bytes a UTF-8 handle reads as U+FFFD: pairs no character has, a
        // lead byte before a byte that ends no pair, 0xFF; and the euro sign.
        {"field-gbk-odd", FieldFile("\xA2\xA0" "a\xAA\xA1\x81\x30\xFF\x80\xFE\xB1\xB1\0\x81\x7F\xB0\0"s)},
        // Header checks at their boundaries.
        {"header-7-bytes", ZeroFile(9, 12, 7)},
        {"header-only", ZeroFile(9, 12, 8)},
        {"header-index-at-8", ZeroFile(8, 15, 22)},
        {"header-index-at-9", ZeroFile(9, 12, 16)},
        {"header-last-equals-first", ZeroFile(9, 9, 16)},
        {"header-three-records", ZeroFile(9, 29, 36)},
        {"header-last-at-end", ZeroFile(9, 30, 30)},
        {"header-entry-cut", ZeroFile(9, 16, 22)},
        {"header-endip-outside", Header(9, 10) + "\0"s + Entry(0, 0xFFFFFF)},
        {"header-top-bit-first", ZeroFile(0x80000009u, 0x80000010u, 32)},
        {"header-top-bit-last", ZeroFile(9, 0x80000000u, 32)},
        {"header-millions-claimed", Header(9, 0x7FFFFFF0u) + "\0\0\0\0"s},
    };

    using qqwry::WriterRecord;
    const std::string beijing = "\xB1\xB1\xBE\xA9\xCA\xD0";
    const std::string telecom = "\xB5\xE7\xD0\xC5";
    seeds.emplace_back("writer-shared-texts",
                       qqwry::BuildDatabase({{Ip(1, 0, 0, 0), Ip(1, 0, 0, 255), beijing, telecom},
                                             {Ip(1, 0, 1, 0), Ip(1, 0, 1, 255), beijing, telecom},
                                             {Ip(1, 0, 2, 0), Ip(1, 0, 2, 255), beijing, "EXAMPLE.NET"},
                                             {Ip(2, 0, 0, 0), Ip(2, 255, 255, 255), "", telecom},
                                             {Ip(3, 0, 0, 0), Ip(3, 0, 0, 0), "", ""},
                                             {Ip(127, 0, 0, 0), Ip(128, 255, 255, 255), "Loopback", "example.net"}}));
    seeds.emplace_back("writer-out-of-order",
                       qqwry::BuildDatabase({{Ip(1, 0, 0, 0), Ip(1, 0, 0, 255), "first", ""},
                                             {Ip(2, 0, 0, 0), Ip(2, 0, 0, 255), "second", ""},
                                             {Ip(1, 0, 0, 0), Ip(1, 0, 0, 9), "third", ""}}));
    seeds.emplace_back("writer-one-record", qqwry::BuildDatabase({{0, 0xFFFFFFFF, "all", "x"}}));
    std::vector<WriterRecord> ordered;
    for (uint32_t i = 0; i < 64; ++i)
        ordered.push_back({i * 0x03000000u, i * 0x03000000u + 0x00FFFFFFu, i % 3 ? beijing : "ab\xB0\x61",
                           i % 2 ? telecom : ""});
    seeds.emplace_back("writer-ordered-64", qqwry::BuildDatabase(ordered));

    // Many records reading one long text without a terminator.
    std::string longText = Header(9, 9 + 7 * 99) + "\0"s;
    for (int i = 0; i < 100; ++i) longText += Entry(static_cast<uint32_t>(i) << 24, 9 + 7 * 100);
    longText += U32(0xFFFFFFFF) + std::string(200, 'a');
    seeds.emplace_back("many-records-one-text", longText);

    // Records whose Regions are every tail of one text, starting on and
    // between the halves of its two-byte characters.
    const std::string run = "a\xB0\xA1" "B\xB1\x61" "c\x81\x7F" "\xB0\xA1" "ab\xFE";
    std::string tails = Header(9, 9 + 7 * static_cast<uint32_t>(run.size() - 1)) + "\0"s;
    const auto runAt = static_cast<uint32_t>(9 + 7 * run.size() + 4);
    for (uint32_t i = 0; i < run.size(); ++i) tails += Entry(i << 24, runAt - 4 + i);
    tails += U32(0xFFFFFFFF) + run + "\0O\0"s;
    seeds.emplace_back("tails-of-one-text", tails);

    // Records reaching one run of text inline, by a move redirect to its
    // start or into it, and by a return redirect into it; entries repeated.
    const std::string shared = "LONG\xB0\xA1text";
    const uint32_t r1 = 8, r2 = r1 + 4 + static_cast<uint32_t>(shared.size()) + 4, r3 = r2 + 8, r4 = r3 + 11;
    std::string sharedRun = Header(r4 + 8, r4 + 8 + 7 * 7) + U32(0xFFFFFFFF) + shared + "\0O1\0"s +
                            U32(0xFFFFFFFF) + Move(r1 + 9) + U32(0xFFFFFFFF) + Return(r1 + 10) + "O2\0"s +
                            U32(0xFFFFFFFF) + Move(r1 + 4);
    uint32_t entryStart = 0;
    for (uint32_t target : {r2, r1, r3, r4, r1, r2, r3, r1}) sharedRun += Entry(entryStart++ << 24, target);
    seeds.emplace_back("one-run-shared", sharedRun);

    // A pair of returns moved to by one record, and by a last record whose
    // move is cut by the end of the file: the image's zeros past the end
    // would complete its offset to the same pair.
    seeds.emplace_back("cut-move-at-end", Header(30, 37) + Return(16) + Return(19) + "AB\0CD\0"s +
                                              U32(0x7FFFFFFF) + Move(8) + Entry(0, 22) + Entry(0x80000000u, 44) +
                                              U32(0xFFFFFFFF) + Move(8).substr(0, 3));

    // Long texts. Records moving into one run of 12 KiB whose 0x00s lie at and
    // beside the edges of 4 KiB blocks, from before and after those 0x00s.
    {
        std::string longRun(12 * 1024, 'a');
        for (size_t i = 0; i < longRun.size(); ++i) longRun[i] = static_cast<char>('a' + i % 26);
        for (size_t zero : {4087, 4088, 4089, 4200, 8184, 12280}) longRun[zero] = '\0';
        const uint32_t longRunAt = 8, movesAt = longRunAt + static_cast<uint32_t>(longRun.size()) + 1;
        std::string moves, entries;
        for (uint32_t k = 0; k < 40; ++k) {
            const uint32_t target = k < 20 ? k * 613 : 4060 + (k - 20) * 7 + (k % 2) * 4096;
            moves += U32(0xFFFFFFFF) + Move(longRunAt + target);
            entries += Entry(k << 24, movesAt + 8 * k);
        }
        const auto firstIndex = movesAt + static_cast<uint32_t>(moves.size());
        seeds.emplace_back("long-run-block-edges", Header(firstIndex, firstIndex + 7 * 39) + longRun + "\0"s + moves + entries);
    }
    // One record whose Region nearly repeats a pattern made of its own start:
    // a long run of one letter ending in another, then of a two-byte character.
    seeds.emplace_back("long-almost-matching", FieldFile(std::string(3000, 'A') + "B" + std::string(200, 'A') + "\0"s +
                                                         Repeat("\xB0\xA1", 1500) + "\xB0\xA2" + Repeat("\xB0\xA1", 40) + "\0"s));

    // Inputs with a control part, and with a second file loaded over the first.
    seeds.emplace_back("control-worked", WorkedFile() + "#NEXT#\x01\x02\x03\x04\x05\x06\x07\x08\x09"s);
    seeds.emplace_back("two-files", WorkedFile() + "#NEXT#\x10\x20\x30\x40#NEXT#"s + FieldFile(Move(24) + "X\0Y\0"s));
    seeds.emplace_back("good-then-bad", WorkedFile() + "#NEXT#\x05#NEXT#"s + ZeroFile(8, 15, 22));
    return seeds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_seeds FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : Seeds())
        std::ofstream(folder / ("seed-" + name), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return 0;
}
