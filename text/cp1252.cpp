/*
 * Converts between the program's texts (Windows-1252 bytes with escapes for anything the code page
 * lacks) and host names in UTF-8 and UTF-16, and compares texts without regard to case. A code
 * point outside the code page, or one whose byte is a mark, becomes kForeignMark plus six
 * upper-case hex digits; a byte that does not start valid UTF-8 becomes kRawByteMark plus two.
 * textOfHostName and textOfUtf16 write these escapes. hostNameOfText, utf16OfText, cp1252ToUtf8
 * and lowerCp1252 read them back through escapeAt, which accepts only the escapes those writers
 * could produce. compareNoCase folds case through lowerCp1252.
 */
#include "text/cp1252.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace obrinex {

namespace {

// Unicode code points of the bytes 0x80 to 0x9F.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes 0x80 to 0x9F map through kHighControls, so 0x80 gives U+20AC. Every other byte is its own
// code point, which is the Latin-1 part of Windows-1252.
char32_t toCodePoint(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        return kHighControls[byte - 0x80];
    }
    return byte;
}

// Inverse of toCodePoint. ASCII and 0xA0 to 0xFF map to themselves, and a table entry maps to its
// index plus 0x80: U+0160 is entry 10, so it gives byte 0x8A. U+0080 is not in the table and gives
// nothing, as does any code point above U+00FF that the table lacks.
std::optional<unsigned char> fromCodePoint(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<unsigned char>(cp);
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == cp) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return std::nullopt;
}


// One UTF-8 sequence at the start of `utf8`: its code point and length; nothing when the bytes
// there are no valid UTF-8 (overlong forms and surrogates included).
std::optional<std::pair<char32_t, std::size_t>> decodeUtf8(std::string_view utf8) {
    // The first byte is read without a size check, so utf8 must not be empty; every caller passes
    // a suffix starting below its size.
    auto b0 = static_cast<unsigned char>(utf8[0]);
    char32_t cp = 0;
    std::size_t len = 0;
    if (b0 < 0x80) {
        return std::pair<char32_t, std::size_t>{b0, 1};
    } else if ((b0 & 0xE0) == 0xC0) {
        cp = b0 & 0x1F;
        len = 2;
    } else if ((b0 & 0xF0) == 0xE0) {
        cp = b0 & 0x0F;
        len = 3;
    } else if ((b0 & 0xF8) == 0xF0) {
        cp = b0 & 0x07;
        len = 4;
    } else {
        // A continuation byte (0x80 to 0xBF) or 0xF8 to 0xFF cannot start a sequence.
        return std::nullopt;
    }
    // A sequence cut off by the end of the input gives nothing; for example E9 followed by one
    // more byte needs three bytes but has two.
    if (len > utf8.size()) {
        return std::nullopt;
    }
    for (std::size_t k = 1; k < len; ++k) {
        auto b = static_cast<unsigned char>(utf8[k]);
        if ((b & 0xC0) != 0x80) {
            return std::nullopt;
        }
        // Example: for C3 A9 the lead gives 3, then (3 << 6) | 0x29 is 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms would let one byte hide behind another spelling.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
        // The same test refuses encoded surrogates: ED A0 80 decodes to 0xD800 and gives nothing
        // here, so it falls back to three raw escapes.
        return std::nullopt;
    }
    return std::pair<char32_t, std::size_t>{cp, len};
}

// Accepts both cases, so an escape reads back whether its digits were written in upper or lower
// case.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The value of `digits` hex digits at `at`, nothing when they are not all there.
std::optional<std::uint32_t> hexAt(std::string_view text, std::size_t at, std::size_t digits) {
    // Checking the length first also keeps every index below in range.
    if (at + digits > text.size()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < digits; ++k) {
        const int digit = hexValue(text[at + k]);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

// Appends exactly `digits` upper-case digits, highest first, and drops higher bits: value 0x160
// with 6 digits appends "000160".
void appendHex(std::string& out, std::uint32_t value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        out += kDigits[(value >> shift) & 0xF];
    }
}

// What an escape at `text[i]` stands for: a code point or a stray byte, and the escape's length.
struct Escape {
    // True when value is a stray byte; false when value is a code point.
    bool raw = false;
    std::uint32_t value = 0;
    // The number of bytes consumed, including the mark: 7 for a code point, 3 for a byte.
    std::size_t length = 0;
};

// Only what textOfHostName escapes is an escape: a code point that the code page lacks, or a
// mark's own. So no escape stands for a separator, a full stop or any other letter of the code
// page, and a crafted text (a line of a descriptor) cannot spell "/" or ".." past the checks
// that read the text.
bool escapedCodePoint(std::uint32_t cp) {
    // Six hex digits can reach 0xFFFFFF, so values beyond Unicode and surrogate values are refused
    // before the code page is consulted.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return false;
    }
    const auto byte = fromCodePoint(cp);
    // Example: "/" (U+002F) has a byte that is not a mark, so a mark followed by 00002F is not an
    // escape and its characters stay literal.
    return !byte || static_cast<char>(*byte) == kForeignMark || static_cast<char>(*byte) == kRawByteMark;
}

std::optional<Escape> escapeAt(std::string_view text, std::size_t i) {
    // When no valid escape starts here the result is nothing, and every caller then treats the
    // mark as an ordinary byte.
    if (text[i] == kForeignMark) {
        auto cp = hexAt(text, i + 1, 6);
        if (cp && escapedCodePoint(*cp)) {
            return Escape{false, *cp, 7};
        }
    } else if (text[i] == kRawByteMark) {
        auto byte = hexAt(text, i + 1, 2);
        // Only bytes from 0x80 up count. These are the only bytes textOfHostName writes this way,
        // because decodeUtf8 accepts every byte below 0x80, so no raw escape can spell an ASCII
        // character.
        if (byte && *byte >= 0x80) {
            return Escape{true, *byte, 3};
        }
    }
    return std::nullopt;
}

// The lower-case letter of a code point outside Windows-1252, by the simple case pairs of the
// scripts that European names are written in; the code point itself when it has none.
char32_t lowerCodePoint(char32_t cp) {
    // Matches even offsets from `first` in ranges where capital and small letters alternate:
    // 0x0104 lies 4 above 0x0100 and lowers to 0x0105, while 0x0105 stays as it is.
    const auto evenUpper = [cp](char32_t first, char32_t last) {
        return cp >= first && cp <= last && (cp - first) % 2 == 0;
    };
    if (evenUpper(0x0100, 0x012E) || evenUpper(0x0132, 0x0136) || evenUpper(0x0139, 0x0147) ||
        evenUpper(0x014A, 0x0176) || evenUpper(0x0179, 0x017D) || evenUpper(0x01CD, 0x01DB) ||
        evenUpper(0x01DE, 0x01EE) || evenUpper(0x01F8, 0x021E) || evenUpper(0x0222, 0x0232) ||
        evenUpper(0x0460, 0x0480) || evenUpper(0x048A, 0x04BE) || evenUpper(0x04C1, 0x04CD) ||
        evenUpper(0x04D0, 0x052E) || evenUpper(0x1E00, 0x1E94) || evenUpper(0x1EA0, 0x1EFE)) {
        return cp + 1;
    }
    // These two lower to letters that Windows-1252 holds (0x00FF, 0x0192), so appendCodePointText
    // writes the result as a plain byte.
    if (cp == 0x0178) {
        return 0x00FF;
    }
    if (cp == 0x0191) {
        return 0x0192;
    }
    // Capitals 0x20 below their small letters, so 0x0391 gives 0x03B1; 0x03A2 is left out of the
    // range.
    if ((cp >= 0x0391 && cp <= 0x03A9 && cp != 0x03A2) || (cp >= 0x0410 && cp <= 0x042F)) {
        return cp + 0x20;
    }
    // 0x0400 to 0x040F lower to 0x0450 to 0x045F.
    if (cp >= 0x0400 && cp <= 0x040F) {
        return cp + 0x50;
    }
    // 0x0531 to 0x0556 lower to 0x0561 to 0x0586.
    if (cp >= 0x0531 && cp <= 0x0556) {
        return cp + 0x30;
    }
    // These capitals follow no single offset: 0x0388 plus 0x25 gives 0x03AD, and 0x038E plus 0x3F
    // gives 0x03CD.
    switch (cp) {
    case 0x0386:
        return 0x03AC;
    case 0x0388:
    case 0x0389:
    case 0x038A:
        return cp + 0x25;
    case 0x038C:
        return 0x03CC;
    case 0x038E:
    case 0x038F:
        return cp + 0x3F;
    default:
        return cp;
    }
}

// The core's text of one code point: its byte of the code page, or an escape. The marks' own
// characters are escaped too, so that they read back as themselves and not as an escape's start.
void appendCodePointText(std::string& out, char32_t cp) {
    // Example: U+0104 has no byte, so it becomes kForeignMark followed by "000104".
    auto byte = fromCodePoint(cp);
    if (byte && static_cast<char>(*byte) != kForeignMark && static_cast<char>(*byte) != kRawByteMark) {
        out += static_cast<char>(*byte);
    } else {
        out += kForeignMark;
        appendHex(out, cp, 6);
    }
}

// Lets compareNoCase take its byte-wise path when neither text can hold an escape.
bool holdsMark(std::string_view text) {
    return text.find(kForeignMark) != std::string_view::npos ||
           text.find(kRawByteMark) != std::string_view::npos;
}

void appendUtf16(std::u16string& out, char32_t cp) {
    // Example: 0x1F600 minus 0x10000 is 0xF600, which gives high unit 0xD800 + 0x3D = 0xD83D and
    // low unit 0xDC00 + 0x200 = 0xDE00.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
        out += static_cast<char16_t>(cp);
    }
}

} // namespace

// Does not check cp. A surrogate such as 0xD800 comes out as ED A0 80, and textOfUtf16 relies on
// this to carry a lone surrogate.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Each byte that does not start valid UTF-8 becomes its own raw escape and the scan moves on by
// one byte. So E9 41 gives the raw escape of E9 followed by "A", because E9 opens a three-byte
// sequence that is cut short.
std::string textOfHostName(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto decoded = decodeUtf8(utf8.substr(i));
        if (!decoded) {
            out += kRawByteMark;
            appendHex(out, static_cast<unsigned char>(utf8[i]), 2);
            ++i;
            continue;
        }
        const auto [cp, len] = *decoded;
        appendCodePointText(out, cp);
        i += len;
    }
    return out;
}

// Inverse of textOfHostName for the texts it gives. A raw escape yields its byte, a code point
// escape its UTF-8, and any other byte its Windows-1252 code point in UTF-8, so 0x80 becomes E2 82
// AC.
std::string hostNameOfText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (auto escape = escapeAt(text, i)) {
            if (escape->raw) {
                out += static_cast<char>(escape->value);
            } else {
                appendUtf8(out, escape->value);
            }
            i += escape->length;
            continue;
        }
        appendUtf8(out, toCodePoint(static_cast<unsigned char>(text[i])));
        ++i;
    }
    return out;
}

// Meant for display, not for naming a file: a raw byte is spelled as a backslash, x and two
// upper-case digits, so the result cannot be turned back into the original bytes.
std::string cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (auto escape = escapeAt(text, i)) {
            if (escape->raw) {
                out += "\\x";
                appendHex(out, escape->value, 2);
            } else {
                appendUtf8(out, escape->value);
            }
            i += escape->length;
            continue;
        }
        appendUtf8(out, toCodePoint(static_cast<unsigned char>(text[i])));
        ++i;
    }
    return out;
}

// An invalid host byte 0xE9 shows as "\xE9", while a valid é passes through as é.
std::string shownHostName(std::string_view host) {
    return cp1252ToUtf8(textOfHostName(host));
}

std::string textOfUtf16(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char32_t unit = utf16[i];
        // A high surrogate followed by a low one is one code point: D83D DE00 gives 0x3D << 10
        // plus 0x200 plus 0x10000, which is 0x1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            appendCodePointText(out, 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            std::string bytes;
            appendUtf8(bytes, unit);
            for (char byte : bytes) {
                out += kRawByteMark;
                appendHex(out, static_cast<unsigned char>(byte), 2);
            }
        } else {
            appendCodePointText(out, unit);
        }
    }
    return out;
}

std::u16string utf16OfText(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto escape = escapeAt(text, i);
        // A code point escape becomes one UTF-16 unit, or a surrogate pair above 0xFFFF.
        if (escape && !escape->raw) {
            appendUtf16(out, escape->value);
            i += escape->length;
            continue;
        }
        // Stray bytes name something on Windows only as the three-byte form of a lone surrogate,
        // which is how textOfUtf16 carries one.
        if (escape && i + 9 <= text.size()) {
            auto second = escapeAt(text, i + 3);
            auto third = escapeAt(text, i + 6);
            if (second && third && second->raw && third->raw && escape->value == 0xED &&
                second->value >= 0xA0 && second->value <= 0xBF && third->value >= 0x80 &&
                third->value <= 0xBF) {
                // Example: ED, A0, 80 gives 0xD000 + (0x20 << 6) + 0 = 0xD800. The checks on the
                // lead byte ED and a second byte of A0 to BF keep the result within 0xD800 to
                // 0xDFFF.
                out += static_cast<char16_t>(0xD000 + ((second->value & 0x3F) << 6) + (third->value & 0x3F));
                i += 9;
                continue;
            }
        }
        // Any other byte, including the mark of a raw escape that is not part of such a triple, is
        // taken as a Windows-1252 character, and its hex digits follow as ordinary characters.
        // Every value of toCodePoint fits in one unit.
        out += static_cast<char16_t>(toCodePoint(static_cast<unsigned char>(text[i])));
        ++i;
    }
    return out;
}

// Strict conversion: invalid UTF-8 or any code point outside Windows-1252 gives nothing for the
// whole string. No escapes are made, so mark characters pass through unchanged.
std::optional<std::string> utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto decoded = decodeUtf8(utf8.substr(i));
        if (!decoded) {
            return std::nullopt;
        }
        const auto [cp, len] = *decoded;
        auto byte = fromCodePoint(cp);
        if (!byte) {
            return std::nullopt;
        }
        out += static_cast<char>(*byte);
        i += len;
    }
    return out;
}

// Used for fixed text tables: an entry that does not convert is printed to stderr and the process
// aborts, instead of continuing with a wrong text.
std::string cp1252(std::string_view utf8) {
    auto converted = utf8ToCp1252(utf8);
    if (!converted) {
        std::fprintf(stderr, "text table entry is not Windows-1252: %.*s\n", static_cast<int>(utf8.size()),
                     utf8.data());
        std::abort();
    }
    return *converted;
}

char lowerCp1252(char c) {
    auto b = static_cast<unsigned char>(c);
    // ASCII capitals and 0xC0 to 0xDE shift up by 0x20, except 0xD7, which has no small form; 0xDF
    // is outside the range and stays.
    if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7)) {
        return static_cast<char>(b + 0x20);
    }
    // 0x8A, 0x8C and 0x8E lower to 0x9A, 0x9C and 0x9E, and 0x9F lowers to 0xFF.
    if (b == 0x8A || b == 0x8C || b == 0x8E) {
        return static_cast<char>(b + 0x10);
    }
    if (b == 0x9F) {
        return static_cast<char>(0xFF);
    }
    return c;
}

char upperCp1252(char c) {
    auto b = static_cast<unsigned char>(c);
    // Mirrors lowerCp1252 letter for letter: 0xF7 stays, and 0xFF goes to 0x9F.
    if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7)) {
        return static_cast<char>(b - 0x20);
    }
    if (b == 0x9A || b == 0x9C || b == 0x9E) {
        return static_cast<char>(b - 0x10);
    }
    if (b == 0xFF) {
        return static_cast<char>(0x9F);
    }
    return c;
}

std::string lowerCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (auto escape = escapeAt(text, i)) {
            // A raw escape is written again with upper-case digits, so two spellings of the same
            // byte lower to the same text.
            if (escape->raw) {
                out += kRawByteMark;
                appendHex(out, escape->value, 2);
            } else {
                // The lowered code point may belong to Windows-1252 and is then written as a plain
                // byte: an escape of 0x0191 becomes byte 0x83.
                appendCodePointText(out, lowerCodePoint(escape->value));
            }
            i += escape->length;
            continue;
        }
        out += lowerCp1252(text[i]);
        ++i;
    }
    return out;
}

int compareNoCase(std::string_view a, std::string_view b) {
    // When either text holds a mark, both are lowered whole so that escapes fold like letters.
    // string_view::compare orders chars as unsigned bytes, as the path below does, and the result
    // is reduced to -1, 0 or 1.
    if (holdsMark(a) || holdsMark(b)) {
        const std::string x = lowerCp1252(a);
        const std::string y = lowerCp1252(b);
        const int order = std::string_view(x).compare(y);
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    // Lowered bytes are compared up to the shorter length; if those all match, the shorter text
    // sorts first, so "ab" comes before "abc".
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(lowerCp1252(a[i]));
        auto y = static_cast<unsigned char>(lowerCp1252(b[i]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

bool equalNoCase(std::string_view a, std::string_view b) {
    return compareNoCase(a, b) == 0;
}

} // namespace obrinex
