/*
 * Converts between program text and the UTF-16 wide strings the W functions take, copying each
 * UTF-16 unit into a wchar_t. fromWideLossy maps to code page 1252 instead, and systemAnsiCodePage
 * falls back to kWindows1252 when isAnsiCodePage rejects the system page.
 */
#include "platform/win32/win32_text.h"

#include "text/code_pages.h"
#include "text/cp1252.h"

#include <windows.h>

namespace obrinex {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the W functions take UTF-16");

std::wstring toWide(const std::string& text) {
    const std::u16string utf16 = utf16OfText(text);
    return std::wstring(utf16.begin(), utf16.end());
}

std::optional<std::wstring> toWidePath(const std::string& path) {
    // W functions read a path up to its first NUL, so a path holding one would name a different
    // file; it is refused.
    if (path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return toWide(path);
}

std::string fromWide(const std::wstring& text) {
    return textOfUtf16(std::u16string(text.begin(), text.end()));
}

std::string fromWideLossy(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    // WC_NO_BEST_FIT_CHARS stops look-alike substitution, so characters 1252 lacks become the
    // default character.
    const int size =
        ::WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    if (size > 0) {
        ::WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, text.data(), length, out.data(), size, nullptr,
                              nullptr);
    }
    return out;
}

unsigned systemAnsiCodePage() {
    const unsigned codePage = ::GetACP();
    return isAnsiCodePage(codePage) ? codePage : kWindows1252;
}

} // namespace obrinex
