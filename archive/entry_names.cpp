/*
 * Turns the raw bytes of an archive entry's name into the program's text, choosing UTF-8, the
 * system's ANSI page or a DOS page by how the archive spells names. normalizeEntryName then makes
 * that text a slash-separated path, with a verdict on whether it escapes the unpack folder.
 * entryKey, parentOf and lastNameOf work on normalized paths, and findPackageFolders uses them to
 * locate the folders holding setup.ini.
 */
#include "archive/entry_names.h"

#include "text/code_pages.h"
#include "text/cp1252.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace obrinex {

namespace {

// The characters of the bytes 0x80 to 0xFF in code page 437.
constexpr std::array<char32_t, 128> kDosCharacters = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

bool isUtf8(std::string_view bytes) {
    // The host's reading escapes exactly the bytes that are no UTF-8 as stray bytes.
    return textOfHostName(bytes).find(kRawByteMark) == std::string::npos;
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool isDriveName(std::string_view name) {
    return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

} // namespace

std::string windows1252TextOf(std::string_view bytes) {
    std::string text;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The five bytes the code page leaves undefined stand for no character.
        if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) {
            static constexpr char kDigits[] = "0123456789ABCDEF";
            // Each such byte becomes the raw-byte mark and two upper-case hex digits: 0x9D is
            // written as the mark followed by "9D".
            text += kRawByteMark;
            text += kDigits[byte >> 4];
            text += kDigits[byte & 0xF];
        } else {
            text += c;
        }
    }
    return text;
}

std::string ansiTextOf(std::string_view bytes, unsigned codePage) {
    if (codePage == kWindows1252 || !isAnsiCodePage(codePage)) {
        return windows1252TextOf(bytes);
    }
    return textOfPackageBytes(bytes, codePage);
}

std::string textOfEntryName(std::string_view bytes, NameSpelling spelling, unsigned codePage) {
    // Valid UTF-8 wins over either fallback, so an archive without an encoding flag whose names
    // happen to be UTF-8 is read as UTF-8.
    if (spelling == NameSpelling::Unicode || isUtf8(bytes)) {
        return textOfHostName(bytes);
    }
    if (spelling == NameSpelling::UnicodeOrWindows) {
        return ansiTextOf(bytes, codePage);
    }
    // Only the DOS spelling reaches here: with a non-default ANSI page its DOS counterpart is
    // tried first, and a failed conversion falls through to the table.
    if (codePage != kWindows1252 && isAnsiCodePage(codePage)) {
        if (auto text = textOfCodePage(bytes, dosCodePageOf(codePage))) {
            return *text;
        }
    }
    std::string utf8;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x80 pass unchanged; a byte 0x80 + i becomes table entry i, encoded as UTF-8
        // and then read as a host name.
        appendUtf8(utf8, byte < 0x80 ? byte : kDosCharacters[byte - 0x80]);
    }
    return textOfHostName(utf8);
}

EntryName normalizeEntryName(std::string_view name) {
    EntryName out;
    if (!name.empty() && isSeparator(name.front())) {
        out.safety = NameSafety::Absolute;
    } else if (isDriveName(name)) {
        out.safety = NameSafety::Drive;
        name.remove_prefix(2);
    }
    std::size_t pos = 0;
    // The test is <= so that the part after the last separator is handled too; empty parts from
    // doubled, leading or trailing separators and "." parts are skipped.
    while (pos <= name.size()) {
        std::size_t end = pos;
        while (end < name.size() && !isSeparator(name[end])) {
            ++end;
        }
        const std::string_view part = name.substr(pos, end - pos);
        if (part == "..") {
            // An Absolute or Drive verdict is kept rather than replaced. For "a/../../b", the
            // first ".." drops "a", the second has nothing left to drop, and the result is "b"
            // with ParentStep.
            if (out.safety == NameSafety::Inside) {
                out.safety = NameSafety::ParentStep;
            }
            // Climbing above the root is clamped at the root, as an unpacker that refuses to
            // leave its folder would do.
            out.path.resize(out.path.rfind('/') == std::string::npos ? 0 : out.path.rfind('/'));
        } else if (!part.empty() && part != ".") {
            if (!out.path.empty()) {
                out.path += '/';
            }
            out.path.append(part);
        }
        pos = end + 1;
    }
    return out;
}

std::string entryKey(std::string_view path) {
    // Letters are folded as lowerCp1252 does and backslashes become slashes, so "Data\Sub.TXT" and
    // "data/sub.txt" share a key.
    std::string key = lowerCp1252(path);
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

std::string parentOf(std::string_view path) {
    auto slash = path.rfind('/');
    // "a/b/c" gives parent "a/b" and last name "c"; a path without a slash has parent "" and is
    // its own last name.
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::string lastNameOf(std::string_view path) {
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

PackageFolders findPackageFolders(const std::vector<std::string>& filePaths) {
    PackageFolders found;
    for (const std::string& path : filePaths) {
        if (equalNoCase(lastNameOf(path), "setup.ini")) {
            std::string folder = parentOf(path);
            // A setup.ini at the root settles the answer at once: the result is the root alone,
            // whatever other folders hold one.
            if (folder.empty()) {
                return PackageFolders{{""}};
            }
            found.folders.push_back(std::move(folder));
        }
    }
    // Case-insensitive order, with byte order breaking ties, puts spellings that differ only in
    // case next to each other, as std::unique needs; the first of each run is kept.
    std::sort(found.folders.begin(), found.folders.end(), [](const std::string& a, const std::string& b) {
        int order = compareNoCase(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    // One folder that holds the descriptor twice in two spellings is still one folder.
    found.folders.erase(
        std::unique(found.folders.begin(), found.folders.end(),
                    [](const std::string& a, const std::string& b) { return equalNoCase(a, b); }),
        found.folders.end());
    return found;
}

} // namespace obrinex
