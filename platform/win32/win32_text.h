// Conversion between the program's 8-bit texts and the UTF-16 of the W functions, always through
// Windows-1252 rather than the system's ANSI code page, so that it matches the core's texts. A
// name with letters that Windows-1252 lacks is carried as textOfUtf16 carries it, so that every
// file and folder the system shows can be named again.
#pragma once

#include <optional>
#include <string>

namespace obrinex {

// UTF-16 of an 8-bit text; every byte converts.
std::wstring toWide(const std::string& text);

// The same for a path or a name handed to the system: nothing when the text holds a NUL byte,
// which the system would take for its end and so reach another file.
std::optional<std::wstring> toWidePath(const std::string& path);

// The 8-bit text of a UTF-16 string (a name, a field's text); every string converts.
std::string fromWide(const std::wstring& text);

// The same with '?' for each character that has no Windows-1252 byte, for comparing with what
// the system's own ANSI functions give.
std::string fromWideLossy(const std::wstring& text);

// The system's ANSI code page (GetACP), in which a package's bytes are read; Windows-1252 when it
// is none of 1250 to 1258, which the program has tables of.
unsigned systemAnsiCodePage();

} // namespace obrinex
