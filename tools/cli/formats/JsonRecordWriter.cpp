/*
 * Appends a record's fields as JSON name/value pairs: the index as decimal digits, both addresses
 * quoted, and the two texts as JSON strings. Texts of a UTF-8 handle are appended as they are;
 * texts of a GBK handle are first converted to UTF-8 in a reused buffer.
 */
#include "JsonRecordWriter.h"

#include <charconv>

#include "AddressText.h"
#include "GbkText.h"
#include "Json.h"

namespace cli {

void JsonRecordWriter::AppendFields(std::string& out, const norrith_record& record) {
    AppendJsonName(out, "index");
    char digits[10];
    // to_chars returns the end of the digits it wrote, so only those digits are appended.
    out.append(digits, std::to_chars(digits, digits + sizeof digits, record.index).ptr);
    AppendJsonName(out, "first");
    out.push_back('"');
    AppendAddress(out, record.first);
    out.push_back('"');
    AppendJsonName(out, "last");
    out.push_back('"');
    AppendAddress(out, record.last);
    out.push_back('"');
    AppendText(out, "region", record.region);
    AppendText(out, "org", record.org);
}

void JsonRecordWriter::AppendText(std::string& out, std::string_view name, const char* text) {
    AppendJsonName(out, name);
    if (FHandleEncoding == Encoding::Utf8) {
        AppendJsonString(out, text);
        return;
    }
    // The buffer is shared by every call, so it is emptied before this text's conversion is
    // appended to it.
    FUtf8.clear();
    AppendGbkAsUtf8(FUtf8, text);
    AppendJsonString(out, FUtf8);
}

}  // namespace cli
