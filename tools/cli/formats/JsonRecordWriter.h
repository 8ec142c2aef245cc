// Records as JSON objects, one a line, for lookup, search, dump and info:
// index, first, last, region, org, texts in UTF-8 whatever --encoding says.
#pragma once

#include <string>
#include <string_view>

#include "Encoding.h"
#include "norrith.h"

namespace cli {

class JsonRecordWriter {
public:
    // `handleEncoding`: the encoding of the texts the records come with. A
    // GBK handle's texts are converted as a UTF-8 handle gives them: each
    // byte that begins no GBK character becomes U+FFFD.
    explicit JsonRecordWriter(Encoding handleEncoding) : FHandleEncoding(handleEncoding) {}

    // Appends ,"index":N,"first":"a.b.c.d","last":...,"region":...,"org":...
    // to an object begun in `out`.
    void AppendFields(std::string& out, const norrith_record& record);

    // Appends a whole object of AppendFields().
    void AppendRecord(std::string& out, const norrith_record& record) {
        out.push_back('{');
        AppendFields(out, record);
        out.push_back('}');
    }

    // Appends "name":"text" for a text of the handle.
    void AppendText(std::string& out, std::string_view name, const char* text);

private:
    Encoding FHandleEncoding;
    std::string FUtf8;  // a GBK text converted, reused
};

}  // namespace cli
