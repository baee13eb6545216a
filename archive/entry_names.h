// The rules for names inside an archive: an entry's name read from the bytes the archive keeps,
// made a path below the archive's root, whether it would leave the package, and which folder
// holds the package. Pure functions over the program's 8-bit texts; they read no archive.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace obrinex {

// Why an entry's name would put it outside the folder it is unpacked into, if it would.
enum class NameSafety {
    Inside,
    Absolute,   // begins with a separator
    Drive,      // begins with a drive letter
    ParentStep, // holds a ".." name
};

struct EntryName {
    // The names of the path, "/" between them, without empty or "." names and without a closing
    // "/". For a name that leaves, what an unpacker that strips the way out would make of it,
    // so that a problem can name the file it pretends to be.
    std::string path;
    NameSafety safety = NameSafety::Inside;
    // The same path read in the system's ANSI code page (Windows-1252 by default), for a ZIP name
    // that says nothing of its encoding and reads otherwise that way; a file the package names
    // and no path matches is looked for under it.
    std::optional<std::string> windows1252;
};

// How an archive spells the bytes of an entry's name.
// `codePage` below is the system's ANSI code page (text/code_pages.h), 1252 by default.
enum class NameSpelling {
    Unicode,          // UTF-8 by the archive's own word (ZIP's flag or Unicode path field, 7z, RAR)
    UnicodeOrDos,     // UTF-8 when valid, else the DOS code page of the system's (437 with 1252,
                      // 852 with 1250, 866 with 1251; ZIP without a word on it)
    UnicodeOrWindows, // UTF-8 when valid, else the system's code page (tar)
};

// The program's text of an entry's name: letters that Windows-1252 lacks and bytes that no
// encoding gives a character are carried as the escapes of text/cp1252.h, so that the name is
// shown as itself or with its bytes escaped, never garbled.
std::string textOfEntryName(std::string_view bytes, NameSpelling spelling, unsigned codePage = 1252);
// The name's bytes read as Windows-1252.
std::string windows1252TextOf(std::string_view bytes);
// The name's bytes read in the system's code page (windows1252TextOf for 1252).
std::string ansiTextOf(std::string_view bytes, unsigned codePage);

// An entry's name as the archive spells it, with "\" or "/" between names.
EntryName normalizeEntryName(std::string_view name);

// The key two paths share when they name the same file of a package: lower case, "/".
std::string entryKey(std::string_view path);

// The folder part of a normalized path ("" at the root) and its last name.
std::string parentOf(std::string_view path);
std::string lastNameOf(std::string_view path);

// Where the package lies among the archive's files (normalized paths of entries that are
// inside): the root when it holds "setup.ini", else every folder that does, sorted.
struct PackageFolders {
    std::vector<std::string> folders; // "" stands for the root
    bool atRoot() const { return folders.size() == 1 && folders.front().empty(); }
};
PackageFolders findPackageFolders(const std::vector<std::string>& filePaths);

} // namespace obrinex
