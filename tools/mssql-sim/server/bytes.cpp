/*
 * Converts text between UTF-8 and UTF-16LE, counts UTF-16 code units, and writes the
 * length-prefixed TDS strings on top of those conversions. Neither direction fails: a malformed
 * UTF-8 sequence, an unpaired surrogate or a trailing odd byte each become U+FFFD, so any input
 * gives well-formed output.
 */
#include "bytes.h"

namespace sim::tds {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Picks 1 to 4 bytes by range; U+00E9 is below 0x800, so it becomes 0xC3 0xA9 (0xC0|0x03,
// 0x80|0x29). Every call in this file passes a value no larger than 0x10FFFF.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one code point from UTF-8 at `i`, advancing it; invalid input yields U+FFFD.
char32_t nextCodePoint(std::string_view s, size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // The lead byte fixes how many continuation bytes follow and the smallest value that length
    // may encode; a stray continuation byte or a byte from 0xF8 up lands in the else branch.
    if ((c & 0xE0) == 0xC0) {
        extra = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3, cp = c & 0x07, min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    size_t j = i + 1;
    for (int k = 0; k < extra; ++k, ++j) {
        // On a missing or wrong continuation byte, i stops at that byte rather than past it, so it
        // is decoded afresh; E2 41 gives U+FFFD and then 'A'.
        if (j >= s.size() || (static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) {
            i = j;
            return kReplacement;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
    }
    i = j;
    // Overlong forms (C0 80 decodes to 0, below min 0x80), values past U+10FFFF and surrogate code
    // points all become U+FFFD after the whole sequence is consumed.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return kReplacement;
    return cp;
}

}  // namespace

std::string utf16leToUtf8(ByteSpan data) {
    std::string out;
    out.reserve(data.size() / 2);
    const size_t units = data.size() / 2;
    for (size_t i = 0; i < units; ++i) {
        char32_t u = readU16le(data, 2 * i);
        // Only a high surrogate followed by a low one is combined: D83D DE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char32_t lo = readU16le(data, 2 * (i + 1));
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        // A high surrogate without its partner, or a lone low surrogate, is replaced; the next
        // unit is not consumed, so an ordinary character after it survives.
        if (u >= 0xD800 && u <= 0xDFFF)
            u = kReplacement;
        appendUtf8(out, u);
    }
    // A final odd byte cannot form a unit and becomes one replacement character.
    if (data.size() % 2 != 0)
        appendUtf8(out, kReplacement);
    return out;
}

Bytes utf8ToUtf16le(std::string_view text) {
    Bytes out;
    out.reserve(text.size() * 2);
    ByteWriter w(out);
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = nextCodePoint(text, i);
        // Code points from U+10000 become a surrogate pair; nextCodePoint has already turned
        // surrogates and invalid input into U+FFFD, which fits one unit.
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            w.u16le(static_cast<uint16_t>(0xD800 + (v >> 10)));
            w.u16le(static_cast<uint16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            w.u16le(static_cast<uint16_t>(cp));
        }
    }
    return out;
}

size_t utf16Length(std::string_view text) {
    size_t n = 0;
    // Counts two for characters needing a surrogate pair and one otherwise; invalid bytes count as
    // the U+FFFD they become, so the total equals utf8ToUtf16le's size divided by two.
    for (size_t i = 0; i < text.size();) n += nextCodePoint(text, i) >= 0x10000 ? 2 : 1;
    return n;
}

void ByteWriter::bVarchar(std::string_view utf8) {
    Bytes s = utf8ToUtf16le(utf8);
    // Cuts the encoded bytes at 255 units so the count fits one byte and always equals the number
    // of units written.
    if (s.size() > 2 * 255)
        s.resize(2 * 255);
    u8(static_cast<uint8_t>(s.size() / 2));
    bytes(s);
}

void ByteWriter::usVarchar(std::string_view utf8) {
    Bytes s = utf8ToUtf16le(utf8);
    // As bVarchar, with a two-byte count and a cut at 65535 units.
    if (s.size() > 2 * 65535)
        s.resize(2 * 65535);
    u16le(static_cast<uint16_t>(s.size() / 2));
    bytes(s);
}

}  // namespace sim::tds
