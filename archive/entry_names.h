// The rules for names inside an archive: an entry's name made a path below the archive's root,
// whether it would leave the package, and which folder holds the package. Pure functions over
// Windows-1252 texts; they read no archive.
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
};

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
