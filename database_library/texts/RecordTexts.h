// The two location texts of a record: reading the fields that lead to them,
// and where a text ends.
#pragma once

#include <cstdint>

#include "image/Database.h"

namespace norrith {

// The text a field that cannot be read gives.
extern const char EmptyText[];

// Sizes the table of where texts end for `db`, which passed the checks:
// blocks of at least 4 KiB and at least the file's bytes per record, so that
// there is at most one entry per record. Raises std::bad_alloc when memory
// runs out.
void PrepareTextEnds(TDatabase& db);

// The offset of the 0x00 that ends the text at `offset`, or the image's size
// for a text cut off by the end of the file. Reads only bytes of the text
// itself, and of a long text at most those in the block it begins in: a
// fetch costs no more than the texts it returns, however many records point
// into one long text.
uint32_t TextEnd(const TDatabase& db, uint32_t offset);

// TextEnd for a text that most likely ends within a few bytes, as location
// texts do: those bytes are scanned in place, and only a longer text costs a
// call. `offset` lies inside the image, whose trailing 0x00 ends any scan.
NORRITH_HOT uint32_t ShortTextEnd(const TDatabase& db, uint32_t offset) {
    const uint8_t* text = db.Image.Bytes.get() + offset;
    for (uint32_t k = 0; k < 32; ++k)
        if (text[k] == 0) return offset + k;
    return TextEnd(db, offset);
}

// Reads one location field at `position` and moves `position` past it.
//
// A field is empty (0x00 or 0xFF), a redirect (0x01 moves the reading to its
// target; 0x02 reads the target and comes back 4 bytes past the 0x02), or an
// inline text ended by 0x00. A field that cannot be read whole (it begins at
// or past the end, its redirect offset is cut off, or it would need a 17th
// redirect) is the empty text and leaves the position where that field
// began. The outermost return redirect decides where the next field begins.
// Without `advance`, only the text is wanted: the end of an inline text is not
// sought, and when the next field would begin there, `position` is left at
// kEndNotSought.
constexpr uint32_t kEndNotSought = UINT32_MAX;
const char* ReadAnyLocationField(const TDatabase& db, uint32_t& position, bool advance);
// Most fields are a return redirect straight to an inline text: read here,
// in the caller, and every other form out of line.
NORRITH_HOT const char* ReadLocationField(const TDatabase& db, uint32_t& position, bool advance = true) {
    const TDatabaseImage& image = db.Image;
    if (const uint8_t* head = ImageAt(image, position, kRedirectSize)) {
        if (head[0] == kReturnRedirect) {
            if (const uint8_t* target = ImageAt(image, Load24(head + 1), 1); target && BeginsText(*target)) {
                position += kRedirectSize;
                return reinterpret_cast<const char*>(target);
            }
        } else if (head[0] == kMoveRedirect) {
            // A move to an inline text, as the fields of a shared pair of texts are.
            const uint32_t target = Load24(head + 1);
            if (const uint8_t* text = ImageAt(image, target, 1); text && BeginsText(*text)) {
                if (!advance) {
                    position = kEndNotSought;
                } else {
                    const uint32_t end = ShortTextEnd(db, target);
                    position = end < static_cast<uint32_t>(image.Size) ? end + 1 : end;
                }
                return reinterpret_cast<const char*>(text);
            }
        } else if (head[0] == kEmptyField) {
            return EmptyText;  // an empty field leaves the position where it is
        } else if (!advance && BeginsText(head[0])) {
            position = kEndNotSought;  // an inline text, whose end is not wanted
            return reinterpret_cast<const char*>(head);
        }
    }
    return ReadAnyLocationField(db, position, advance);
}

struct TTextPair {
    const char* Region;
    const char* Org;
};
// The Region and Org of the record at `recordOffset`, where its EndIP is.
NORRITH_HOT TTextPair ReadRecordTextsAt(const TDatabase& db, uint32_t recordOffset) {
    uint32_t position = recordOffset + kAddressSize;
    TTextPair texts;
    texts.Region = ReadLocationField(db, position);
    texts.Org = ReadLocationField(db, position, false);  // nothing is read after the Org
    return texts;
}
// The same for record `index`, which must exist.
inline TTextPair ReadRecordTexts(const TDatabase& db, int32_t index) {
    return ReadRecordTextsAt(db, RecordOffsetOf(db, index));
}

// The offset of a text ReadLocationField() returned; the empty text is at
// the image's size, its trailing 0x00.
inline uint32_t TextOffset(const TDatabaseImage& image, const char* text) {
    if (text == EmptyText) return static_cast<uint32_t>(image.Size);
    return static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(text) - image.Bytes.get());
}

}  // namespace norrith
