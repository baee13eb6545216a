#include "archive/entry_names.h"

#include "text/cp1252.h"

#include <algorithm>
#include <cctype>

namespace obrinex {

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool isDriveName(std::string_view name) {
    return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

} // namespace

EntryName normalizeEntryName(std::string_view name) {
    EntryName out;
    if (!name.empty() && isSeparator(name.front())) {
        out.safety = NameSafety::Absolute;
    } else if (isDriveName(name)) {
        out.safety = NameSafety::Drive;
        name.remove_prefix(2);
    }
    std::size_t pos = 0;
    while (pos <= name.size()) {
        std::size_t end = pos;
        while (end < name.size() && !isSeparator(name[end])) {
            ++end;
        }
        const std::string_view part = name.substr(pos, end - pos);
        if (part == "..") {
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
    std::string key = lowerCp1252(path);
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

std::string parentOf(std::string_view path) {
    auto slash = path.rfind('/');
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
            if (folder.empty()) {
                return PackageFolders{{""}};
            }
            found.folders.push_back(std::move(folder));
        }
    }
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
