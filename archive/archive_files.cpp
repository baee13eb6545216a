/*
 * Presents the package folder of an archive as part of a FileSystem, routing every call by path.
 * `inside()` turns a path below `folderText_` into an entry key, prefixed with the package's
 * folder key; any other path goes unchanged to `inner_`. The constructor builds the lookup maps
 * `files_`, `windows1252Files_` and `folders_` once from the reader's entries, and later reads
 * open entries through `ArchiveReader::openEntry`. Every write, move, removal or lock aimed at an
 * archive path is refused with error 5. `stageCopies` groups copies by archive position so entries
 * are read in archive order, reusing the spool and the first staged temporary.
 */
#include "archive/archive_files.h"

#include "platform/fingerprint.h"
#include "text/cp1252.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace obrinex {

namespace {

// Errors returned for archive paths: 2 when no entry of that name exists, 5 for any change inside
// the archive or a read of a folder.
constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kAccessDenied = 5;

// Files up to this size keep their content after a whole read.
constexpr std::size_t kKeptFileSize = std::size_t{1} << 20;
// A file read whole (the descriptor, the readme, the side picture) is small; a larger one, such
// as an archive may claim or unpack to, is refused rather than held in memory
// (ERROR_NOT_ENOUGH_MEMORY).
constexpr std::uint64_t kLargestWholeRead = std::uint64_t{64} << 20;
// Returned when an entry's declared size, or the bytes actually read from it, pass
// `kLargestWholeRead`.
constexpr std::uint32_t kNotEnoughMemory = 8;

// Both spellings are accepted, so a path below the folder text may use either separator.
bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

} // namespace

ArchiveFileSystem::ArchiveFileSystem(FileSystem& inner, ArchiveReader& archive, std::string folderText,
                                     std::string packageFolder)
    : inner_(inner), archive_(archive), folderText_(std::move(folderText)),
      packageKey_(entryKey(packageFolder)) {
    // A name that any entry is refused under stays unreadable, whatever plain entry of that
    // name comes before or after it.
    std::set<std::string> refused;
    // First pass: collect every refused key, so the second pass can skip plain entries of the same
    // name in any order.
    for (const ArchiveEntry& entry : archive_.entries()) {
        if (refusalOf(entry)) {
            refused.insert(entryKey(entry.name.path));
        }
    }
    // Second pass: a refused entry contributes neither a file nor the folders above it.
    for (const ArchiveEntry& entry : archive_.entries()) {
        const std::string key = entryKey(entry.name.path);
        if (refusalOf(entry) || refused.count(key) != 0) {
            continue;
        }
        if (entry.kind == EntryKind::File) {
            // Assignment rather than emplace, so the last entry of a key wins.
            files_[key] = &entry;
            if (entry.name.windows1252) {
                // The folders are the ones the name reads as; only the file's own name differs.
                const std::string folder = entryKey(parentOf(entry.name.path));
                const std::string name = entryKey(lastNameOf(*entry.name.windows1252));
                // The key joins `entryKey` of the parent with `entryKey` of the alternate last
                // name; a file at the archive's root has no folder part and no leading "/".
                windows1252Files_[folder.empty() ? name : folder + "/" + name] = &entry;
            }
        }
        // The folders on the way, and a folder entry itself.
        std::string path = entry.kind == EntryKind::Directory ? entry.name.path : parentOf(entry.name.path);
        while (!path.empty()) {
            folders_.emplace(entryKey(path), path);
            path = parentOf(path);
        }
    }
}

std::optional<std::string> ArchiveFileSystem::inside(const std::string& path) const {
    // The folder text without its separator is the archive file itself, which is the host's,
    // and a name that only begins like the archive's is another file beside it.
    const std::size_t base = folderText_.size() - 1;
    // Precondition: `folderText_` is not empty and ends with a separator. Example: with
    // "C:\m\p.zip\" (base 10), "C:\m\p.zip\x" is inside, "C:\m\p.zip" is too short and
    // "C:\m\p.zipx\y" fails the separator test, so both go to the host.
    if (path.size() <= base || !isSeparator(path[base]) ||
        !equalNoCase(std::string_view(path).substr(0, base), std::string_view(folderText_).substr(0, base))) {
        return std::nullopt;
    }
    const EntryName name = normalizeEntryName(std::string_view(path).substr(base + 1));
    if (name.safety != NameSafety::Inside) {
        // Still a value, so callers treat the path as inside the archive and refuse changes
        // instead of passing it to the host.
        return std::string("\x01"); // a path that leaves the package names nothing in it
    }
    const std::string key = entryKey(name.path);
    // Example: package key "mod" and key "cars" give "mod/cars"; an empty key (the package folder
    // itself) gives "mod".
    return packageKey_.empty() ? key : key.empty() ? packageKey_ : packageKey_ + "/" + key;
}

const ArchiveEntry* ArchiveFileSystem::file(const std::string& key) const {
    // Names as the archive spells them take precedence; the Windows-1252 reading is only a
    // fallback.
    if (auto found = files_.find(key); found != files_.end()) {
        return found->second;
    }
    auto found = windows1252Files_.find(key);
    return found == windows1252Files_.end() ? nullptr : found->second;
}

bool ArchiveFileSystem::fileExists(const std::string& path) {
    auto key = inside(path);
    if (!key) {
        return inner_.fileExists(path);
    }
    // A path ending in a separator names a folder, never a file.
    return !isSeparator(path.back()) && file(*key) != nullptr;
}

bool ArchiveFileSystem::directoryExists(const std::string& path) {
    auto key = inside(path);
    if (!key) {
        return inner_.directoryExists(path);
    }
    // An empty key arises only when the package is the archive's root, and that folder always
    // exists.
    return key->empty() || folders_.count(*key) != 0;
}

std::vector<std::string> ArchiveFileSystem::children(const std::string& folderKey, EntryKind kind) const {
    std::vector<std::string> names;
    // An unknown folder lists nothing rather than falling back to the host.
    if (!folderKey.empty() && folders_.count(folderKey) == 0) {
        return names;
    }
    auto add = [&](const std::string& key, const std::string& spelled) {
        // Every call scans the whole map and keeps the entries whose parent key equals the folder
        // key.
        if (parentOf(key) == folderKey) {
            std::string name = lastNameOf(spelled);
            // Hidden files are not listed, as on the host.
            if (!name.empty() && name[0] != '.') {
                names.push_back(std::move(name));
            }
        }
    };
    if (kind == EntryKind::File) {
        for (const auto& [key, entry] : files_) {
            // Files are listed under their archive spelling only; the Windows-1252 names serve
            // lookups, not listings.
            add(key, entry->name.path);
        }
    } else {
        for (const auto& [key, spelled] : folders_) {
            add(key, spelled);
        }
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int order = compareNoCase(a, b);
        // Case-insensitive order, with ties broken by byte order so that names differing only in
        // case keep a fixed order.
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

std::vector<std::string> ArchiveFileSystem::listFiles(const std::string& folder) {
    auto key = inside(folder);
    return key ? children(*key, EntryKind::File) : inner_.listFiles(folder);
}

std::vector<std::string> ArchiveFileSystem::listDirectories(const std::string& folder) {
    auto key = inside(folder);
    return key ? children(*key, EntryKind::Directory) : inner_.listDirectories(folder);
}

std::vector<char> ArchiveFileSystem::driveLetters() {
    return inner_.driveLetters();
}

std::uint32_t ArchiveFileSystem::readFile(const std::string& path, std::string& content,
                                          FileSharing sharing) {
    content.clear();
    auto key = inside(path);
    if (!key) {
        return inner_.readFile(path, content, sharing);
    }
    const ArchiveEntry* entry = file(*key);
    if (entry == nullptr) {
        // A folder read as a file gives access denied; any other missing name gives file not
        // found.
        return directoryExists(path) ? kAccessDenied : kFileNotFound;
    }
    // A small file read before is answered from `read_` without opening the archive again.
    if (auto kept = read_.find(*key); kept != read_.end()) {
        content = kept->second;
        return 0;
    }
    // A declared size is checked before anything is read; an entry without one is limited by the
    // running check below.
    if (entry->size && *entry->size > kLargestWholeRead) {
        return kNotEnoughMemory;
    }
    auto source = archive_.openEntry(*entry);
    char buffer[65536];
    for (;;) {
        std::uint32_t error = 0;
        const std::size_t got = source->read(buffer, sizeof buffer, error);
        // A failed read returns the stream's error with `content` emptied, so callers never see a
        // partial file.
        if (error != 0) {
            content.clear();
            return error;
        }
        if (got == 0) {
            break;
        }
        if (content.size() + got > kLargestWholeRead) {
            content.clear();
            return kNotEnoughMemory;
        }
        content.append(buffer, got);
    }
    // Only files up to 1 MiB stay in `read_`; larger ones are read again on each call.
    if (content.size() <= kKeptFileSize) {
        read_[*key] = content;
    }
    // A copy of the same file later takes these bytes rather than the archive's.
    archive_.remember(*entry, content);
    return 0;
}

std::unique_ptr<ByteSource> ArchiveFileSystem::openFile(const std::string& path) {
    auto key = inside(path);
    const ArchiveEntry* entry = key ? file(*key) : nullptr;
    // Returns null for paths outside the archive as well as for missing entries; the host is never
    // asked.
    return entry != nullptr ? archive_.openEntry(*entry) : nullptr;
}

std::optional<std::string> ArchiveFileSystem::folderIdentity(const std::string& path) {
    auto key = inside(path);
    if (!key) {
        return inner_.folderIdentity(path);
    }
    if (!directoryExists(path)) {
        return std::nullopt;
    }
    // The identity is built from the folder text and the key alone, without touching the host.
    return "archive:" + folderText_ + "|" + *key;
}

std::uint32_t ArchiveFileSystem::createDirectory(const std::string& path) {
    return inside(path) ? kAccessDenied : inner_.createDirectory(path);
}

CopyResult ArchiveFileSystem::copyFile(const std::string& source, const std::string& target,
                                       Fingerprint fingerprint) {
    // The target is checked first: a copy into the archive is refused whatever the source is.
    if (inside(target)) {
        return {kAccessDenied, CopyResult::Side::Target};
    }
    if (!inside(source)) {
        return inner_.copyFile(source, target, fingerprint);
    }
    auto stream = openFile(source);
    if (!stream) {
        return {kFileNotFound, CopyResult::Side::Source};
    }
    // The entry is streamed straight into the host target, so nothing is unpacked beside the
    // archive.
    return inner_.writeStream(*stream, target, fingerprint);
}

CopyResult ArchiveFileSystem::writeStream(ByteSource& source, const std::string& target,
                                          Fingerprint fingerprint) {
    if (inside(target)) {
        return {kAccessDenied, CopyResult::Side::Target};
    }
    return inner_.writeStream(source, target, fingerprint);
}

std::uint32_t ArchiveFileSystem::moveFile(const std::string& source, const std::string& target) {
    return inside(source) || inside(target) ? kAccessDenied : inner_.moveFile(source, target);
}

std::uint32_t ArchiveFileSystem::removeFile(const std::string& path) {
    return inside(path) ? kAccessDenied : inner_.removeFile(path);
}

std::uint32_t ArchiveFileSystem::removeUnflushed(const std::string& path) {
    return inside(path) ? kAccessDenied : inner_.removeUnflushed(path);
}

std::vector<std::optional<std::string>> ArchiveFileSystem::fingerprintFiles(const std::vector<std::string>& paths) {
    // Entries of the archive stream one after another; the rest of the disk may go side by side.
    std::vector<std::string> outside;
    for (const std::string& path : paths) {
        if (!inside(path)) {
            outside.push_back(path);
        }
    }
    const std::vector<std::optional<std::string>> found = inner_.fingerprintFiles(outside);
    std::vector<std::optional<std::string>> fingerprints;
    std::size_t next = 0;
    for (const std::string& path : paths) {
        // Results are merged back in input order. `next` walks the host results, which assumes
        // `inner_` returns one result per path, in order.
        fingerprints.push_back(inside(path) ? fingerprintFile(path) : found[next++]);
    }
    return fingerprints;
}

std::vector<std::uint32_t> ArchiveFileSystem::placeFiles(const std::vector<PlacedFile>& files) {
    std::vector<PlacedFile> outside;
    const auto allowed = [this](const PlacedFile& file) {
        // An empty `from` passes on its target test alone; a file whose `from` or `to` lies inside
        // the archive is refused.
        return !inside(file.to) && (file.from.empty() || !inside(file.from));
    };
    std::copy_if(files.begin(), files.end(), std::back_inserter(outside), allowed);
    const std::vector<std::uint32_t> placed = inner_.placeFiles(outside);
    std::vector<std::uint32_t> errors;
    std::size_t next = 0;
    for (const PlacedFile& file : files) {
        // Each refused file gets error 5 in its own place, and the others take the host's results
        // in order.
        errors.push_back(allowed(file) ? placed[next++] : kAccessDenied);
    }
    return errors;
}

std::optional<std::string> ArchiveFileSystem::fingerprintFile(const std::string& path) {
    auto key = inside(path);
    if (!key) {
        return inner_.fingerprintFile(path);
    }
    const ArchiveEntry* entry = file(*key);
    if (entry == nullptr) {
        return std::nullopt;
    }
    // The bytes come through the same entry stream as a copy, so a size or CRC mismatch shows as a
    // read error and yields no fingerprint.
    auto source = archive_.openEntry(*entry);
    Fingerprinter hash;
    std::vector<char> buffer(std::size_t{1} << 16);
    for (;;) {
        std::uint32_t error = 0;
        const std::size_t got = source->read(buffer.data(), buffer.size(), error);
        if (error != 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return hash.hex();
        }
        hash.add(buffer.data(), got);
    }
}

std::uint32_t ArchiveFileSystem::writeFile(const std::string& path, const std::string& content) {
    return inside(path) ? kAccessDenied : inner_.writeFile(path, content);
}

std::uint32_t ArchiveFileSystem::syncFolders(const std::vector<std::string>& folders) {
    std::vector<std::string> outside;
    // Archive folders are dropped; the rest are synced by the host in one call.
    std::copy_if(folders.begin(), folders.end(), std::back_inserter(outside),
                 [this](const std::string& folder) { return !inside(folder); });
    return inner_.syncFolders(outside);
}

void ArchiveFileSystem::removeTemporaries(const std::string& folder) {
    if (!inside(folder)) {
        inner_.removeTemporaries(folder);
    }
}

std::optional<std::uint64_t> ArchiveFileSystem::fileSize(const std::string& path) {
    auto key = inside(path);
    if (!key) {
        return inner_.fileSize(path);
    }
    const ArchiveEntry* entry = file(*key);
    return entry != nullptr && entry->size ? std::optional<std::uint64_t>(*entry->size) : std::nullopt;
}

LockAttempt ArchiveFileSystem::tryLockFile(const std::string& path, LockKind kind, LockFileUse use) {
    if (!inside(path)) {
        return inner_.tryLockFile(path, kind, use);
    }
    // Nothing inside an archive is ever written, so nothing there needs a lock.
    LockAttempt refused;
    // Only the error is set; the other fields of the attempt keep their defaults.
    refused.error = 5;
    return refused;
}

EntryType ArchiveFileSystem::entryType(const std::string& path) {
    if (!inside(path)) {
        return inner_.entryType(path);
    }
    // A key that is a file is reported as a file before the folder maps are consulted.
    return fileExists(path) ? EntryType::File : directoryExists(path) ? EntryType::Folder : EntryType::Missing;
}

bool ArchiveFileSystem::staysInside(const std::string& path, const std::string& folder) {
    // Paths below the folder text answer true without asking the host, since `inside()` already
    // mapped names that leave the package to a key of no entry.
    return inside(path) || inner_.staysInside(path, folder);
}

Staged ArchiveFileSystem::stageCopy(const std::string& source, const std::string& target,
                                    Fingerprint fingerprint) {
    if (inside(target)) {
        return {{kAccessDenied, CopyResult::Side::Target}, nullptr};
    }
    if (!inside(source)) {
        return inner_.stageCopy(source, target, fingerprint);
    }
    auto stream = openFile(source);
    if (!stream) {
        return {{kFileNotFound, CopyResult::Side::Source}, nullptr};
    }
    return inner_.stageStream(*stream, target, fingerprint);
}

Staged ArchiveFileSystem::stageStream(ByteSource& source, const std::string& target,
                                      Fingerprint fingerprint) {
    if (inside(target)) {
        return {{kAccessDenied, CopyResult::Side::Target}, nullptr};
    }
    return inner_.stageStream(source, target, fingerprint);
}

std::vector<Staged> ArchiveFileSystem::stageCopies(const std::vector<CopyOrder>& copies,
                                                   Fingerprint fingerprint,
                                                   const std::function<void(std::size_t)>& starting) {
    // One result per copy, at the copy's own index, whatever order the copies are staged in.
    std::vector<Staged> staged(copies.size());
    const auto start = [&](std::size_t i) {
        if (starting) {
            starting(i);
        }
    };
    // The copies that read an entry, by the entry's place in the archive.
    std::map<std::size_t, std::vector<std::size_t>> byEntry;
    std::map<std::size_t, const ArchiveEntry*> entries;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const CopyOrder& copy = copies[i];
        const auto key = inside(copy.source);
        // Classification: copies into the archive are refused, host-to-host copies are staged at
        // once in input order, missing entries fail, and the rest wait grouped by archive
        // position.
        if (inside(copy.target)) {
            staged[i] = {{kAccessDenied, CopyResult::Side::Target}, nullptr};
        } else if (!key) {
            start(i);
            staged[i] = inner_.stageCopy(copy.source, copy.target, fingerprint);
        } else if (const ArchiveEntry* entry = file(*key); entry == nullptr) {
            staged[i] = {{kFileNotFound, CopyResult::Side::Source}, nullptr};
        } else {
            // The map orders entries by position, so the archive is read forward in one pass.
            // Example: copies [pos 7, pos 2, pos 7] give {2: [1], 7: [0, 2]}; copy 1 is staged
            // first, then copy 0 from the archive, then copy 2 from copy 0's temporary.
            byEntry[entry->position].push_back(i);
            entries[entry->position] = entry;
        }
    }
    // A check that fails leaves nothing staged: every temporary goes.
    const auto damaged = [&]() {
        for (Staged& copy : staged) {
            // Every result is replaced, including host copies and copies already staged, so a
            // single damaged source stages nothing.
            copy = {{kSourceDamaged, CopyResult::Side::Source}, nullptr};
        }
        return std::move(staged);
    };
    const auto isDamage = [](const Staged& copy) {
        // Only the damage code on the source side aborts the batch; other failures stay with their
        // own copy.
        return copy.result.failed() && copy.result.side == CopyResult::Side::Source &&
               copy.result.error == kSourceDamaged;
    };
    EntrySpool* spool = archive_.spool();
    if (spool != nullptr) {
        // What the copies pass over on their way is not needed again.
        spool->close();
    }
    // What the spool holds and no copy takes goes when the copies are staged.
    struct Emptied {
        // Clears the spool on every return, including the early damage returns.
        EntrySpool* spool;
        ~Emptied() {
            if (spool != nullptr) {
                spool->clear();
            }
        }
    } emptied{spool};
    for (const auto& [position, indices] : byEntry) {
        const ArchiveEntry& entry = *entries[position];
        std::optional<std::size_t> first;
        // An entry read on the way to another lies in the spool already: its temporary file
        // becomes the first target's.
        std::optional<Staged> spooled = spool != nullptr ? spool->take(position) : std::nullopt;
        for (std::size_t i : indices) {
            start(i);
            // Only the first target may take the spooled file; `spooled` is reset either way, so
            // later targets read the entry again.
            if (!first && spooled) {
                Staged moved = inner_.restage(std::move(*spooled), copies[i].target);
                spooled.reset();
                // When the move fails on the source side, this copy falls through and is read from
                // the archive instead; any other result is kept as it stands.
                if (!moved.result.failed() || moved.result.side != CopyResult::Side::Source) {
                    staged[i] = std::move(moved);
                    if (!staged[i].result.failed()) {
                        first = i;
                    }
                    continue;
                }
            }
            // Later targets read back the first successful temporary; when that gives no source,
            // the entry is opened in the archive again.
            std::unique_ptr<ByteSource> source = first ? staged[*first].copy->readBack() : nullptr;
            if (!source) {
                source = archive_.openEntry(entry);
            }
            staged[i] = inner_.stageStream(*source, copies[i].target, fingerprint);
            if (isDamage(staged[i])) {
                return damaged();
            }
            if (!first && !staged[i].result.failed()) {
                first = i;
            }
        }
    }
    // Checks that come at the end of a compressed stream are reported only here, and any damage
    // fails the whole batch.
    if (!archive_.finishPass().empty()) {
        return damaged();
    }
    return staged;
}

std::vector<std::uint32_t> ArchiveFileSystem::flushStaged(const std::vector<StagedCopy*>& copies) {
    // Staged copies belong to the host file system, so flushing and committing go straight to it.
    return inner_.flushStaged(copies);
}

std::uint32_t ArchiveFileSystem::commitStaged(StagedCopy& copy) {
    return inner_.commitStaged(copy);
}

std::uint32_t ArchiveFileSystem::moveAside(const std::string& path, const std::string& keptAs) {
    // Neither the file moved aside nor its new name may lie inside the archive.
    return inside(path) || inside(keptAs) ? kAccessDenied : inner_.moveAside(path, keptAs);
}

} // namespace obrinex
