// The ANSI code pages of the Windows systems of Europe, for bytes that another program wrote in
// its system's code page (the game folder in the registry): converted once, at the edge, into the
// core's texts. Pure; knows nothing of the system it runs on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace obrinex {

inline constexpr unsigned kWindows1252 = 1252;

// The core's text of `bytes` in the code page (1250, 1251, 1252, 1253, 1254 or 1257): a letter
// that Windows-1252 lacks is carried as textOfHostName carries it; in 1252 the bytes stay as they
// are. A byte the code page leaves undefined is the control character of its value, as Windows
// reads it. Nothing for another code page.
std::optional<std::string> textOfCodePage(std::string_view bytes, unsigned codePage);

} // namespace obrinex
