// Writes QQWry databases from a list of records, laid out as real files are:
// header, records with their texts, then the index. Repeated texts and
// repeated (Region, Org) pairs are shared through redirects.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qqwry {

struct WriterRecord {
    uint32_t StartIP = 0;  // first octet most significant
    uint32_t EndIP = 0;
    std::string Region;    // GBK bytes
    std::string Org;
};

// Thrown for records the format cannot hold; the message says why.
class WriterError : public std::runtime_error {
public:
    WriterError(std::size_t record, const std::string& what)
        : std::runtime_error(what), Record(record) {}
    std::size_t Record;  // 0-based position of the offending record
};

// The bytes of a database holding `records` in the order given.
std::string BuildDatabase(const std::vector<WriterRecord>& records);

// Why `text` cannot be stored as a location text, or empty when it can.
std::string TextProblem(const std::string& text);

}  // namespace qqwry
