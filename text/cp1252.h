// Conversion between the program's 8-bit code page (Windows-1252) and UTF-8, and the
// code page's case rules. Only the edges of the program convert; the core keeps 8-bit bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace obrinex {

// Host names carried through the core. A file name on the host may hold letters that
// Windows-1252 lacks (the "ř" of a Czech folder) or, on POSIX, bytes that are no UTF-8 at all.
// The core keeps such a name as an 8-bit text all the same, reversibly: a letter the code page
// lacks as kForeignMark followed by its code point in six upper-case hex digits ("ř", U+0159,
// is kForeignMark "000159"), a stray byte as kRawByteMark followed by two hex digits. Both marks
// are bytes that Windows-1252 leaves undefined, so no text of the code page holds them, and
// joining, matching without regard to case and comparing keep working on the escaped form.
inline constexpr char kForeignMark = '\x81';
inline constexpr char kRawByteMark = '\x8D';

// The core's text of a host name given in UTF-8; never fails.
std::string textOfHostName(std::string_view utf8);
// The host's bytes of such a text: escapes undone, every other byte as Windows-1252 in UTF-8.
std::string hostNameOfText(std::string_view text);

// UTF-8 of an 8-bit text, for showing it: a letter carried by kForeignMark is shown as itself
// and a stray byte as "\xHH". The other bytes that Windows-1252 leaves undefined map to the C1
// control characters of the same value, as Windows does.
std::string cp1252ToUtf8(std::string_view text);

// A host name (bytes, UTF-8 where the host writes UTF-8) as it is shown: itself, with the bytes
// that are no UTF-8 as "\xHH"; what cp1252ToUtf8 shows of textOfHostName(name).
std::string shownHostName(std::string_view host);

// The same for the UTF-16 of Windows' W functions. A lone surrogate (a damaged Windows name) is
// carried as the stray bytes of its three-byte form, so that it too comes back as it was.
std::string textOfUtf16(std::u16string_view utf16);
// UTF-16 of an 8-bit text: escapes undone, every other byte as Windows-1252; an escape that
// stands for nothing the host could name stays the characters it is made of.
std::u16string utf16OfText(std::string_view text);

// The 8-bit text of a UTF-8 string; nothing when the string is not valid UTF-8 or holds a
// character that Windows-1252 lacks.
std::optional<std::string> utf8ToCp1252(std::string_view utf8);

// For constant tables written as UTF-8 in the source: converts or aborts the program,
// since a table that does not convert is a programming error a test catches.
std::string cp1252(std::string_view utf8);

char lowerCp1252(char c);
char upperCp1252(char c);
// The text with every letter in lower case: the code page's letters, and the letters carried by
// kForeignMark that have a case (Latin, Greek, Cyrillic), so that "Č" and "č" of two host names
// match as Windows matches them. Texts that differ only in case have the same lower-case text.
std::string lowerCp1252(std::string_view text);

// Comparison without regard to case, by the lower-case texts; < 0, 0 or > 0.
int compareNoCase(std::string_view a, std::string_view b);
bool equalNoCase(std::string_view a, std::string_view b);

// Appends the UTF-8 bytes of the code point `cp`.
void appendUtf8(std::string& out, char32_t cp);

} // namespace obrinex
