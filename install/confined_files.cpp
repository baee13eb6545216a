/*
 * A FileSystem wrapper that checks each path against two folder texts before handing a call to the
 * wrapped file system. A read is allowed below the package or the game folder, and a write only
 * below the game folder and outside the package. A refused call never reaches the wrapped file
 * system: queries answer "missing" or "empty", reads fail as a missing file, and writes fail as
 * access denied. Batch calls forward only the allowed entries and then put the refusals back at
 * their original positions.
 */
#include "install/confined_files.h"

#include "package/descriptor.h"
#include "platform/staging.h"

#include <utility>

namespace obrinex {

namespace {

// The codes returned in place of a call: a refused read looks like a missing file, and a refused
// write looks like access denied.
constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kAccessDenied = 5;

// True when `path` is `folder` (with or without its closing separator) or lies below it. The
// wizard builds every path by appending to these folder texts, so the text is what counts,
// provided that what follows the folder cannot climb out of it.
bool within(const std::string& path, const std::string& folder) {
    // An empty folder text would match every path as a prefix, so it matches nothing instead.
    if (folder.empty()) {
        return false;
    }
    // The comparison is exact and case-sensitive. With the folder "C:\Game\", the path "c:\game\x"
    // is outside it.
    if (path.compare(0, folder.size(), folder) == 0) {
        // The remainder after the folder must be a package-relative name, so a path like
        // "C:\Game\..\Other" is refused even though its text starts with the folder.
        return isPackageRelativeName(std::string_view(path).substr(folder.size()));
    }
    // This is the folder named without its closing separator. The path "C:\Game" (7 characters)
    // matches "C:\Game\" (8 characters) because it is one character shorter and is a prefix of the
    // folder.
    return path.size() + 1 == folder.size() && folder.compare(0, path.size(), path) == 0;
}

} // namespace

ConfinedFileSystem::ConfinedFileSystem(FileSystem& files, std::string packageFolder, std::string gameFolder)
    : files_(files), package_(std::move(packageFolder)), game_(std::move(gameFolder)) {}

bool ConfinedFileSystem::readable(const std::string& path) const {
    return within(path, package_) || within(path, game_);
}

// The package may lie inside the game folder. If it is "C:\Game\pkg\", then "C:\Game\pkg\a" is
// readable but not writable.
bool ConfinedFileSystem::writable(const std::string& path) const {
    return within(path, game_) && !within(path, package_);
}

bool ConfinedFileSystem::fileExists(const std::string& path) {
    return readable(path) && files_.fileExists(path);
}

bool ConfinedFileSystem::directoryExists(const std::string& path) {
    return readable(path) && files_.directoryExists(path);
}

std::vector<std::string> ConfinedFileSystem::listFiles(const std::string& folder) {
    return readable(folder) ? files_.listFiles(folder) : std::vector<std::string>();
}

std::vector<std::string> ConfinedFileSystem::listDirectories(const std::string& folder) {
    return readable(folder) ? files_.listDirectories(folder) : std::vector<std::string>();
}

// Not filtered, because it names no path.
std::vector<char> ConfinedFileSystem::driveLetters() {
    return files_.driveLetters();
}

std::uint32_t ConfinedFileSystem::readFile(const std::string& path, std::string& content,
                                           FileSharing sharing) {
    // On refusal `content` is not touched here.
    return readable(path) ? files_.readFile(path, content, sharing) : kFileNotFound;
}

std::optional<std::string> ConfinedFileSystem::folderIdentity(const std::string& path) {
    return readable(path) ? files_.folderIdentity(path) : std::nullopt;
}

std::uint32_t ConfinedFileSystem::createDirectory(const std::string& path) {
    return writable(path) ? files_.createDirectory(path) : kAccessDenied;
}

CopyResult ConfinedFileSystem::copyFile(const std::string& source, const std::string& target,
                                        Fingerprint fingerprint) {
    // The source is checked first, so a call where both sides are refused reports the source side.
    if (!readable(source)) {
        return {kFileNotFound, CopyResult::Side::Source};
    }
    if (!writable(target)) {
        return {kAccessDenied, CopyResult::Side::Target};
    }
    return files_.copyFile(source, target, fingerprint);
}

CopyResult ConfinedFileSystem::writeStream(ByteSource& source, const std::string& target,
                                           Fingerprint fingerprint) {
    if (!writable(target)) {
        return {kAccessDenied, CopyResult::Side::Target};
    }
    return files_.writeStream(source, target, fingerprint);
}

std::uint32_t ConfinedFileSystem::moveFile(const std::string& source, const std::string& target) {
    // Both ends must be writable, because a move removes the source as well as creating the
    // target.
    return writable(source) && writable(target) ? files_.moveFile(source, target) : kAccessDenied;
}

std::uint32_t ConfinedFileSystem::removeFile(const std::string& path) {
    return writable(path) ? files_.removeFile(path) : kAccessDenied;
}

std::uint32_t ConfinedFileSystem::removeUnflushed(const std::string& path) {
    return writable(path) ? files_.removeUnflushed(path) : kAccessDenied;
}

std::vector<std::optional<std::string>>
ConfinedFileSystem::fingerprintFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> mine;
    for (const std::string& path : paths) {
        if (readable(path)) {
            mine.push_back(path);
        }
    }
    // This relies on `found` having one entry per forwarded path, in order. For paths [a in, b
    // out, c in], `mine` is [a, c] and `found` is [fa, fc], so the result is [fa, nullopt, fc].
    const std::vector<std::optional<std::string>> found = files_.fingerprintFiles(mine);
    std::vector<std::optional<std::string>> fingerprints;
    std::size_t next = 0;
    for (const std::string& path : paths) {
        fingerprints.push_back(readable(path) ? found[next++] : std::nullopt);
    }
    return fingerprints;
}

std::vector<std::uint32_t> ConfinedFileSystem::placeFiles(const std::vector<PlacedFile>& files) {
    std::vector<PlacedFile> mine;
    for (const PlacedFile& file : files) {
        // An empty `from` means the entry has no source, so only `to` is checked. A non-empty
        // `from` must also be writable, because it is changed too.
        if (writable(file.to) && (file.from.empty() || writable(file.from))) {
            mine.push_back(file);
        }
    }
    const std::vector<std::uint32_t> placed = files_.placeFiles(mine);
    std::vector<std::uint32_t> errors;
    std::size_t next = 0;
    for (const PlacedFile& file : files) {
        // This repeats the filter's test so that `next` advances exactly once for each forwarded
        // entry. Refused entries get kAccessDenied at their own position.
        errors.push_back(writable(file.to) && (file.from.empty() || writable(file.from)) ? placed[next++]
                                                                                         : kAccessDenied);
    }
    return errors;
}

std::optional<std::uint64_t> ConfinedFileSystem::fileSize(const std::string& path) {
    return readable(path) ? files_.fileSize(path) : std::nullopt;
}

std::optional<std::string> ConfinedFileSystem::fingerprintFile(const std::string& path) {
    return readable(path) ? files_.fingerprintFile(path) : std::nullopt;
}

std::uint32_t ConfinedFileSystem::syncFolders(const std::vector<std::string>& folders) {
    std::vector<std::string> mine;
    for (const auto& folder : folders) {
        // Folders that are not writable are dropped silently, so the result covers only the rest.
        // If all are dropped, the wrapped call gets an empty list.
        if (writable(folder)) {
            mine.push_back(folder);
        }
    }
    return files_.syncFolders(mine);
}

void ConfinedFileSystem::removeTemporaries(const std::string& folder) {
    // A folder that is not writable is skipped with no error.
    if (writable(folder)) {
        files_.removeTemporaries(folder);
    }
}

std::uint32_t ConfinedFileSystem::writeFile(const std::string& path, const std::string& content) {
    return writable(path) ? files_.writeFile(path, content) : kAccessDenied;
}

LockAttempt ConfinedFileSystem::tryLockFile(const std::string& path, LockKind kind, LockFileUse use) {
    // An exclusive lock needs write access, and any other kind needs only read access.
    if (kind == LockKind::Exclusive ? writable(path) : readable(path)) {
        return files_.tryLockFile(path, kind, use);
    }
    LockAttempt refused;
    // A refused shared lock fails with the same value as kFileNotFound. The other fields of the
    // attempt keep their defaults.
    refused.error = kind == LockKind::Exclusive ? kAccessDenied : 2;
    return refused;
}

EntryType ConfinedFileSystem::entryType(const std::string& path) {
    // Outside the folders, a path reports Missing, matching fileExists and directoryExists.
    return readable(path) ? files_.entryType(path) : EntryType::Missing;
}

bool ConfinedFileSystem::staysInside(const std::string& path, const std::string& folder) {
    // This is passed through unchecked; it only compares two texts and touches no file.
    return files_.staysInside(path, folder);
}

Staged ConfinedFileSystem::stageCopy(const std::string& source, const std::string& target,
                                     Fingerprint fingerprint) {
    if (!readable(source)) {
        return {{kFileNotFound, CopyResult::Side::Source}, nullptr};
    }
    if (!writable(target)) {
        return {{kAccessDenied, CopyResult::Side::Target}, nullptr};
    }
    return files_.stageCopy(source, target, fingerprint);
}

std::vector<Staged> ConfinedFileSystem::stageCopies(const std::vector<CopyOrder>& copies,
                                                    Fingerprint fingerprint,
                                                    const std::function<void(std::size_t)>& starting) {
    // The lambda gives the same refusal as stageCopy would for one order, or nullopt to let that
    // order through to the wrapped file system.
    return stageCopiesUnlessRefused(files_, copies, fingerprint, starting,
                                    [this](const CopyOrder& copy) -> std::optional<CopyResult> {
                                        if (!readable(copy.source)) {
                                            return CopyResult{kFileNotFound, CopyResult::Side::Source};
                                        }
                                        if (!writable(copy.target)) {
                                            return CopyResult{kAccessDenied, CopyResult::Side::Target};
                                        }
                                        return std::nullopt;
                                    });
}

Staged ConfinedFileSystem::stageStream(ByteSource& source, const std::string& target,
                                       Fingerprint fingerprint) {
    if (!writable(target)) {
        return {{kAccessDenied, CopyResult::Side::Target}, nullptr};
    }
    return files_.stageStream(source, target, fingerprint);
}

std::vector<std::uint32_t> ConfinedFileSystem::flushStaged(const std::vector<StagedCopy*>& copies) {
    // The copies are passed through unchecked. A copy staged through this wrapper already had its
    // target checked when it was staged.
    return files_.flushStaged(copies);
}

std::uint32_t ConfinedFileSystem::commitStaged(StagedCopy& copy) {
    return files_.commitStaged(copy);
}

std::uint32_t ConfinedFileSystem::moveAside(const std::string& path, const std::string& keptAs) {
    // The kept copy must also stay below the game folder and outside the package, just as the file
    // being moved aside must.
    return writable(path) && writable(keptAs) ? files_.moveAside(path, keptAs) : kAccessDenied;
}

} // namespace obrinex
