// The ANSI code pages of the Windows systems of Europe, for bytes that another program wrote in
// its system's code page (the game folder in the registry): converted once, at the edge, into the
// core's texts. Pure; knows nothing of the system it runs on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace obrinex {

inline constexpr unsigned kWindows1252 = 1252;

// The core's text of `bytes` in the code page (an ANSI code page 1250 to 1258, or one of the DOS
// code pages 437, 720, 737, 775, 850, 852, 857, 862, 866): a letter that Windows-1252 lacks is
// carried as textOfHostName carries it; in 1252 the bytes stay as they are. A byte the code page
// leaves undefined is the control character of its value, as Windows reads it. Nothing for
// another code page.
std::optional<std::string> textOfCodePage(std::string_view bytes, unsigned codePage);

// The system's ANSI code page: the code page in which a package's bytes (its descriptor, readme,
// file names, the car names it brings into the log, the map list files) are read and written
// back, as Windows reads and writes them on a system of that code page. The program's own texts
// stay Windows-1252 whatever it is.
inline constexpr unsigned kFirstAnsiCodePage = 1250;
inline constexpr unsigned kLastAnsiCodePage = 1258;
bool isAnsiCodePage(unsigned codePage);

// A package's bytes as the core's text, in the system's code page `codePage` (an ANSI code page;
// 1252 leaves them as they are).
std::string textOfPackageBytes(std::string_view bytes, unsigned codePage);
// The bytes of a core text in the system's code page, as they are written back into a file: the
// inverse of textOfPackageBytes for every text it gives; a letter the code page lacks is "?", as
// Windows writes it. In 1252 the text stays as it is.
std::string packageBytesOfText(std::string_view text, unsigned codePage);

// The DOS code page that goes with an ANSI one (852 with 1250, 866 with 1251, ...; 437 with 1252,
// the ZIP format's default).
unsigned dosCodePageOf(unsigned ansiCodePage);

// The ANSI code page that Wine gives a POSIX locale name ("cs_CZ.UTF-8", "ru", "C"): 1250 for
// Czech, Polish, Hungarian, Slovak, Slovenian and Croatian; 1251 for Russian, Ukrainian,
// Bulgarian and Belarusian; 1253 for Greek; 1254 for Turkish; 1252 for anything else.
unsigned ansiCodePageOfLocale(std::string_view locale);

} // namespace obrinex
