#include "ledger/game_folder_lock.h"

#include "base/errors.h"

#include <thread>

namespace obrinex {

namespace {

constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kPathNotFound = 3;

// How often a waiting run tries again: often enough that it follows at once, rarely enough
// to cost nothing.
constexpr std::chrono::milliseconds kRetry{50};

} // namespace

std::optional<std::string> linkedRunFolder(FileSystem& files, const std::string& gameDir) {
    for (const char* folder : kRunFolders) {
        if (files.entryType(gameDir + folder) == EntryType::Link) {
            return "Cannot use the folder \"" + gameDir + folder + "\". " + systemErrorMessage(kErrorIsLink);
        }
    }
    if (files.entryType(gameDir + kGameFolderLock) == EntryType::Link) {
        return "Cannot lock the game folder: \"" + gameDir + kGameFolderLock + "\". " +
               systemErrorMessage(kErrorIsLink);
    }
    return std::nullopt;
}

GameFolderLock GameFolderLock::take(FileSystem& files, const std::string& gameDir, LockKind kind,
                                    const LockWaiting& waiting, LockFileUse use) {
    GameFolderLock result;
    result.kind_ = kind;
    // Nothing is made outside a game folder, not even relative to the working folder.
    if (gameDir.empty() || !files.directoryExists(gameDir)) {
        if (kind == LockKind::Shared) {
            result.status_ = Status::Free;
        } else {
            result.error_ =
                "Cannot lock the game folder: \"" + gameDir + "\". " + systemErrorMessage(kPathNotFound);
        }
        return result;
    }
    if (kind == LockKind::Exclusive) {
        if (auto linked = linkedRunFolder(files, gameDir)) {
            result.error_ = *linked;
            return result;
        }
    }
    if (kind == LockKind::Exclusive && use == LockFileUse::CreateMissing) {
        for (const std::string& folder : {gameDir + "carchanger", gameDir + "carchanger\\obrinex"}) {
            if (files.directoryExists(folder)) {
                continue;
            }
            // Another run may make it at the same moment, before either holds the lock.
            if (auto error = files.createDirectory(folder); error != 0 && !files.directoryExists(folder)) {
                result.error_ = "Cannot create folder \"" + folder + "\". " + systemErrorMessage(error);
                return result;
            }
        }
    }
    const std::string path = gameDir + kGameFolderLock;
    const auto deadline = std::chrono::steady_clock::now() + waiting.limit;
    bool told = false;
    for (;;) {
        LockAttempt attempt = files.tryLockFile(path, kind, use);
        if (attempt.lock) {
            result.status_ = Status::Held;
            result.lock_ = std::move(attempt.lock);
            break;
        }
        if (attempt.error == kFileNotFound &&
            (kind == LockKind::Shared || use == LockFileUse::ExistingOnly)) {
            result.status_ = Status::Free;
            break;
        }
        // A lock file that is a link, or no plain file, is one that no run of this program
        // writes behind (each refuses it): a reader reads on without it.
        if ((attempt.error == kErrorIsLink || attempt.error == kErrorNotPlainFile) &&
            kind == LockKind::Shared) {
            result.status_ = Status::Free;
            break;
        }
        if (attempt.error != 0) {
            result.error_ =
                "Cannot lock the game folder: \"" + path + "\". " + systemErrorMessage(attempt.error);
            break;
        }
        result.holder_ = attempt.holder;
        if (std::chrono::steady_clock::now() >= deadline) {
            result.status_ = Status::Busy;
            break;
        }
        if (!told) {
            told = true;
            if (waiting.started) {
                waiting.started(attempt.holder);
            }
        }
        if (waiting.whileWaiting) {
            waiting.whileWaiting();
        }
        std::this_thread::sleep_for(kRetry);
    }
    return result;
}

std::string GameFolderLock::busyText(const std::string& nothing) const {
    return "Another installation is running in this game folder" +
           (holder_.empty() ? std::string() : " (process " + holder_ + ")") + nothing;
}

} // namespace obrinex
