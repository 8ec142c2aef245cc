// The QQWry file format as this library and its writer read it: the sizes,
// the field kinds and the limits, each named once with why it is what it is.
// Needs nothing but <cstdint>, so that the writer takes it too.
#pragma once

#include <cstdint>

namespace norrith {

// ---- Sizes ----------------------------------------------------------------

// The header is two 4-byte offsets: of the first index entry and of the last
// one (where that entry begins, not where the index ends).
constexpr uint32_t kHeaderSize = 8;

// Addresses (StartIP, EndIP) are 4-byte numbers, first octet most
// significant; offsets in the index and in redirects take 3 bytes.
constexpr uint32_t kAddressSize = 4;
constexpr uint32_t kOffsetSize = 3;

// An index entry is the record's StartIP, then the offset of the record,
// which begins with its EndIP; the record's location fields follow that.
constexpr uint32_t kEntrySize = kAddressSize + kOffsetSize;

// A redirect is its kind byte and an offset: a return redirect hands the
// reading back this many bytes after its kind byte.
constexpr uint32_t kRedirectSize = 1 + kOffsetSize;

// ---- Field kinds ----------------------------------------------------------
// The first byte of a location field says what the field is.

// No text, and the field takes no room: the next field begins at this very
// byte. It also ends every inline text.
constexpr uint8_t kEmptyField = 0x00;

// Move redirect: the field is read at the 3-byte offset that follows, and
// the next field begins wherever that read ended. Writers use it to share a
// record's two fields with an earlier record.
constexpr uint8_t kMoveRedirect = 0x01;

// Return redirect: the field is read at the 3-byte offset that follows, and
// the next field begins right after that offset. Writers use it to share one
// text.
constexpr uint8_t kReturnRedirect = 0x02;

// The fill byte: read as an empty field, as 0x00 is, so a text cannot begin
// with it either.
constexpr uint8_t kFilledField = 0xFF;

// Whether a field of kind `kind` is an inline text: every byte that is not
// one of the kinds above begins one.
constexpr bool BeginsText(uint8_t kind) { return kind > kReturnRedirect && kind != kFilledField; }

// ---- Limits ---------------------------------------------------------------

// A 3-byte offset reaches the first 16 MiB of a file: every record and every
// text that a redirect or the index points at begins below this.
constexpr uint32_t kOffsetLimit = uint32_t{1} << 24;

// The largest file: the header's offsets are compared as signed 32-bit
// numbers, and an image's size is kept as one, so a file of 2 GiB or more
// is refused as too large rather than read in part.
constexpr int64_t kMaxFileSize = INT32_MAX;

// The reader's own limit, which the format has none of: a redirect may lead
// to another to any depth, and a file can make them go round in a circle, so
// a field needing more redirects than this is read as empty. Writers use one
// or two.
constexpr int kMaxRedirects = 16;

}  // namespace norrith
