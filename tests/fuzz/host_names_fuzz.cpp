// Any bytes as a host name and as a text of the program: a name comes back byte for byte through
// the program's text, from UTF-8 and from UTF-16 alike; showing a text always gives UTF-8; the
// lower-case text is its own lower-case text, and the order without case agrees with it.
#include "text/code_pages.h"
#include "text/cp1252.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace obrinex;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (hostNameOfText(textOfHostName(bytes)) != bytes) {
        std::abort();
    }
    std::u16string utf16;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        utf16 += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    }
    if (utf16OfText(textOfUtf16(utf16)) != utf16) {
        std::abort();
    }
    // What is shown is UTF-8, whatever the text holds.
    if (textOfHostName(cp1252ToUtf8(bytes)).find(kRawByteMark) != std::string::npos) {
        std::abort();
    }
    const std::string lower = lowerCp1252(bytes);
    if (lowerCp1252(lower) != lower || compareNoCase(bytes, lower) != 0) {
        std::abort();
    }
    const std::string_view half = bytes.substr(0, size / 2);
    const std::string_view rest = bytes.substr(size / 2);
    if (compareNoCase(half, rest) != -compareNoCase(rest, half)) {
        std::abort();
    }
    for (unsigned codePage : {1250u, 1251u, 1253u, 1254u, 1257u}) {
        const auto text = textOfCodePage(bytes, codePage);
        if (!text || textOfHostName(cp1252ToUtf8(*text)).find(kRawByteMark) != std::string::npos) {
            std::abort();
        }
    }
    return 0;
}
