/*
 * Answers registry requests by reading and parsing the prefix's system.reg on every call and
 * handing the parsed file to a WineFileRegistry. Nothing is cached between calls. A file that
 * cannot be read or parsed yields no key, and the ANSI bytes then come back unchanged.
 * readDosDevices separately resolves each drive link in the prefix's dosdevices folder to an
 * absolute host folder.
 */
#include "platform/posix/wine_prefix.h"

#include "platform/wine_registry.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace obrinex {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> readWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    // Only a hard read error rejects the file; reaching the end is the normal way out.
    if (in.bad()) {
        return std::nullopt;
    }
    return std::move(content).str();
}

} // namespace

WinePrefixRegistry::WinePrefixRegistry(std::string prefixDir) : prefixDir_(std::move(prefixDir)) {}

namespace {

std::unique_ptr<WineFileRegistry> readRegistry(const std::string& prefixDir) {
    const auto text = readWholeFile(fs::path(prefixDir) / "system.reg");
    if (!text) {
        return nullptr;
    }
    auto parsed = WineRegistryFile::parse(*text);
    if (!parsed) {
        return nullptr;
    }
    return std::make_unique<WineFileRegistry>(std::make_shared<const WineRegistryFile>(std::move(*parsed)));
}

} // namespace

std::unique_ptr<RegistryKey> WinePrefixRegistry::openLocalMachineKey(const std::string& path,
                                                                     RegistryAccess access) {
    auto registry = readRegistry(prefixDir_);
    return registry ? registry->openLocalMachineKey(path, access) : nullptr;
}

std::string WinePrefixRegistry::textOfAnsiBytes(const std::string& bytes) {
    auto registry = readRegistry(prefixDir_);
    return registry ? registry->textOfAnsiBytes(bytes) : bytes;
}

std::map<char, std::string> readDosDevices(const std::string& prefixDir) {
    std::map<char, std::string> drives;
    std::error_code error;
    const fs::path folder = fs::path(prefixDir) / "dosdevices";
    fs::directory_iterator entries(folder, error);
    if (error) {
        return drives;
    }
    // increment(error) reports a failure instead of throwing, and a failure stops the listing,
    // keeping the drives found so far.
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error) {
            break;
        }
        // Wine looks up exactly "a:" to "z:", so an upper-case entry is no drive to it.
        const std::string name = entries->path().filename().string();
        // For example, "c:" is kept, while "C:", "d::" and "com1" are skipped.
        if (name.size() != 2 || name[0] < 'a' || name[0] > 'z' || name[1] != ':') {
            continue;
        }
        std::error_code resolveError;
        // canonical follows the link to an absolute path and fails when the link leads to nothing
        // that exists; such an entry is skipped.
        const fs::path target = fs::canonical(entries->path(), resolveError);
        if (resolveError) {
            continue;
        }
        drives[name[0]] = target.string();
    }
    return drives;
}

} // namespace obrinex
