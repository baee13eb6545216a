// The package folder inside an archive as a read-only part of a file system: paths below a
// folder text (the archive's own path with "\" appended) name the package's entries, matched
// as a package folder's files are, and every other path goes to the file system underneath.
// Copies out of the archive stream into their target through FileSystem::writeStream; nothing
// is ever written into the archive or unpacked beside it.
#pragma once

#include "archive/archive_reader.h"
#include "platform/platform.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace obrinex {

class ArchiveFileSystem : public FileSystem {
  public:
    // `folderText`: ends with a separator; `packageFolder`: the package's folder inside the
    // archive, "/" between names, "" for the root.
    ArchiveFileSystem(FileSystem& inner, ArchiveReader& archive, std::string folderText,
                      std::string packageFolder);

    bool fileExists(const std::string& path) override;
    bool directoryExists(const std::string& path) override;
    std::vector<std::string> listFiles(const std::string& folder) override;
    std::vector<std::string> listDirectories(const std::string& folder) override;
    std::vector<char> driveLetters() override;
    using FileSystem::readFile;
    std::uint32_t readFile(const std::string& path, std::string& content, FileSharing sharing) override;
    std::optional<std::string> folderIdentity(const std::string& path) override;
    std::uint32_t createDirectory(const std::string& path) override;
    using FileSystem::copyFile;
    CopyResult copyFile(const std::string& source, const std::string& target,
                        Fingerprint fingerprint) override;
    CopyResult writeStream(ByteSource& source, const std::string& target, Fingerprint fingerprint) override;
    std::uint32_t moveFile(const std::string& source, const std::string& target) override;
    Staged stageCopy(const std::string& source, const std::string& target, Fingerprint fingerprint) override;
    Staged stageStream(ByteSource& source, const std::string& target, Fingerprint fingerprint) override;
    // The copies out of the archive are read in one pass, in the archive's order, each entry
    // once: its first target is written from the archive, the others from that first temporary.
    // A check that fails, an entry's or a compressed stream's at its end, fails them all.
    std::vector<Staged> stageCopies(const std::vector<CopyOrder>& copies, Fingerprint fingerprint,
                                    const std::function<void(std::size_t)>& starting) override;
    std::vector<std::uint32_t> flushStaged(const std::vector<StagedCopy*>& copies) override;
    std::uint32_t commitStaged(StagedCopy& copy) override;
    std::uint32_t moveAside(const std::string& path, const std::string& keptAs) override;
    std::uint32_t removeFile(const std::string& path) override;
    std::uint32_t removeUnflushed(const std::string& path) override;
    std::vector<std::optional<std::string>> fingerprintFiles(const std::vector<std::string>& paths) override;
    std::vector<std::uint32_t> placeFiles(const std::vector<PlacedFile>& files) override;
    std::optional<std::string> fingerprintFile(const std::string& path) override;
    std::uint32_t writeFile(const std::string& path, const std::string& content) override;
    std::uint32_t syncFolders(const std::vector<std::string>& folders) override;
    void removeTemporaries(const std::string& folder) override;
    std::optional<std::uint64_t> fileSize(const std::string& path) override;
    LockAttempt tryLockFile(const std::string& path, LockKind kind, LockFileUse use) override;
    EntryType entryType(const std::string& path) override;
    // An entry of the archive is read only when it is a plain file inside the package.
    bool staysInside(const std::string& path, const std::string& folder) override;

    // The bytes of a file of the package, as a copy reads them; nothing for a path outside the
    // archive or a file the package lacks.
    std::unique_ptr<ByteSource> openFile(const std::string& path);

  private:
    // The key of the archive path that `path` names when it lies below the folder text.
    std::optional<std::string> inside(const std::string& path) const;
    const ArchiveEntry* file(const std::string& key) const;
    std::vector<std::string> children(const std::string& folderKey, EntryKind kind) const;

    FileSystem& inner_;
    ArchiveReader& archive_;
    std::string folderText_;
    std::string packageKey_;
    // The entries that can be read, by key; a later entry of the same name replaces an earlier
    // one, as it would on unpacking.
    std::map<std::string, const ArchiveEntry*> files_;
    // The same files by their names read as Windows-1252, where a ZIP left the encoding open:
    // a file that no key of files_ matches is looked for here before it counts as missing.
    std::map<std::string, const ArchiveEntry*> windows1252Files_;
    // Every folder, named or implied by a file below it, with the spelling seen first.
    std::map<std::string, std::string> folders_;
    // Small files read whole (the descriptor, the readme), kept so that reading them again
    // does not read a stream archive from its start again.
    std::map<std::string, std::string> read_;
};

} // namespace obrinex
