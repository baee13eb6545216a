// The file system as the program reads a package: a file or folder below the package folder
// that a link makes lead outside the package is not read, listed or copied, so that a package
// can never make the wizard show or install a file of the player's that it does not hold. A
// link that stays inside the package is read like the file it names: it reaches nothing the
// package does not hold. Every other path, and every write, goes to the file system underneath.
#pragma once

#include "platform/platform.h"

#include <string>

namespace obrinex {

class PackageFiles : public FileSystem {
  public:
    // `packageFolder`: the folder text with its closing separator; an empty one guards nothing.
    PackageFiles(FileSystem& files, std::string packageFolder);

    // True for a path below the package folder that leads outside it.
    bool leavesPackage(const std::string& path);

    bool fileExists(const std::string& path) override { return files_.fileExists(path); }
    bool directoryExists(const std::string& path) override { return files_.directoryExists(path); }
    std::vector<std::string> listFiles(const std::string& folder) override;
    std::vector<std::string> listDirectories(const std::string& folder) override;
    std::vector<char> driveLetters() override { return files_.driveLetters(); }
    using FileSystem::readFile;
    std::uint32_t readFile(const std::string& path, std::string& content, FileSharing sharing) override;
    std::optional<std::string> folderIdentity(const std::string& path) override {
        return files_.folderIdentity(path);
    }
    std::uint32_t createDirectory(const std::string& path) override { return files_.createDirectory(path); }
    using FileSystem::copyFile;
    CopyResult copyFile(const std::string& source, const std::string& target,
                        Fingerprint fingerprint) override;
    CopyResult writeStream(ByteSource& source, const std::string& target, Fingerprint fingerprint) override {
        return files_.writeStream(source, target, fingerprint);
    }
    std::uint32_t moveFile(const std::string& source, const std::string& target) override {
        return files_.moveFile(source, target);
    }
    Staged stageCopy(const std::string& source, const std::string& target, Fingerprint fingerprint) override;
    Staged stageStream(ByteSource& source, const std::string& target, Fingerprint fingerprint) override {
        return files_.stageStream(source, target, fingerprint);
    }
    std::vector<Staged> stageCopies(const std::vector<CopyOrder>& copies, Fingerprint fingerprint,
                                    const std::function<void(std::size_t)>& starting) override;
    std::vector<std::uint32_t> flushStaged(const std::vector<StagedCopy*>& copies) override {
        return files_.flushStaged(copies);
    }
    std::uint32_t commitStaged(StagedCopy& copy) override { return files_.commitStaged(copy); }
    std::uint32_t moveAside(const std::string& path, const std::string& keptAs) override {
        return files_.moveAside(path, keptAs);
    }
    std::uint32_t removeFile(const std::string& path) override { return files_.removeFile(path); }
    std::optional<std::uint64_t> fileSize(const std::string& path) override;
    std::optional<std::string> fingerprintFile(const std::string& path) override;
    std::uint32_t writeFile(const std::string& path, const std::string& content) override {
        return files_.writeFile(path, content);
    }
    std::uint32_t syncFolders(const std::vector<std::string>& folders) override {
        return files_.syncFolders(folders);
    }
    void removeTemporaries(const std::string& folder) override { files_.removeTemporaries(folder); }
    LockAttempt tryLockFile(const std::string& path, LockKind kind, LockFileUse use) override {
        return files_.tryLockFile(path, kind, use);
    }
    EntryType entryType(const std::string& path) override { return files_.entryType(path); }
    bool staysInside(const std::string& path, const std::string& folder) override {
        return files_.staysInside(path, folder);
    }

  private:
    FileSystem& files_;
    std::string package_;
};

} // namespace obrinex
