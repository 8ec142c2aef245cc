// Writes the GBK decoding table that the library and GbkText read texts
// with, taken from the machine's iconv (glibc's CP936), so that both answer
// exactly as iconv would without loading iconv's module.
//
// usage: gbk_table_generator OUTPUT
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// The one BMP character iconv makes of exactly these bytes, or 0 when it
// makes none, several, or fails.
uint16_t DecodeAlone(iconv_t converter, const unsigned char* bytes, std::size_t count) {
    // Resets the converter's state, so that what earlier bytes left behind cannot change how these
    // bytes decode.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char in[2] = {static_cast<char>(bytes[0]), count > 1 ? static_cast<char>(bytes[1]) : '\0'};
    unsigned char out[8] = {};
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = count, outLeft = sizeof out;
    if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return 0;
    // All input must be used and exactly 4 bytes written: one UTF-32 character. Anything else
    // counts as no single character.
    if (inLeft != 0 || sizeof out - outLeft != 4) return 0;
    // UTF-32LE puts the low byte first. The cast on out[3] keeps a top byte of 0x80 or more from
    // shifting into the sign of an int.
    const uint32_t code = out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24;
    // 0 means "none" in the tables, so U+0000 and characters beyond the BMP are also stored as
    // none.
    return code != 0 && code <= 0xFFFF ? static_cast<uint16_t>(code) : 0;
}

void WriteTable(std::FILE* file, const char* name, const std::string& size, const uint16_t* codes, int count) {
    std::fprintf(file, "constexpr uint16_t %s[%s] = {", name, size.c_str());
    // Twelve entries per output line.
    for (int i = 0; i < count; ++i) std::fprintf(file, "%s0x%04X,", i % 12 == 0 ? "\n   " : " ", codes[i]);
    std::fprintf(file, "\n};\n\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gbk_table_generator OUTPUT\n");
        return 2;
    }
    // UTF-32LE gives every character exactly 4 bytes in a known order, which DecodeAlone relies
    // on.
    const iconv_t converter = iconv_open("UTF-32LE", "CP936");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        std::perror("gbk_table_generator: iconv_open CP936");
        return 1;
    }
    // Static, so this and the larger pairs table are zeroed and kept off the stack.
    static uint16_t single[128];
    for (int b = 0x80; b <= 0xFF; ++b) {
        const unsigned char bytes[1] = {static_cast<unsigned char>(b)};
        single[b - 0x80] = DecodeAlone(converter, bytes, 1);
    }
    // 126 lead bytes times 191 trail bytes, indexed as in DecodeGbkChar: lead 0x82 with trail 0x41
    // is (1 * 191) + 1 = 192.
    static uint16_t pairs[126 * 191];
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const unsigned char bytes[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            pairs[(lead - 0x81) * 191 + (trail - 0x40)] = DecodeAlone(converter, bytes, 2);
        }
    iconv_close(converter);

    std::FILE* file = std::fopen(argv[1], "w");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(file, "// Made by gbk_table_generator (GbkTableGenerator.cpp) from glibc iconv's CP936; not to be edited.\n\n");
    std::fprintf(file, "// The character of each byte 0x80..0xFF standing alone, 0 for none.\n");
    WriteTable(file, "kGbkSingleBytes", "128", single, 128);
    std::fprintf(file, "// The character of lead byte 0x81..0xFE and trail byte 0x40..0xFE, 0 for none.\n");
    WriteTable(file, "kGbkPairs", "126 * 191", pairs, 126 * 191);
    // A failed close can mean buffered output was never written, so the partial file is removed.
    if (std::fclose(file) != 0) {
        std::perror(argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
