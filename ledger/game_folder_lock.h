// The game folder's lock, "carchanger\obrinex\lock": a run that writes into the game folder
// holds it exclusively from before it reads the log until its last write, and readers of the
// log and the ledger hold it shared, so that two runs never interleave. Taking it waits, up to
// a limit, for the run that holds it; knows nothing of what the run does.
#pragma once

#include "platform/platform.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace obrinex {

// The lock file below the game folder.
inline constexpr const char* kGameFolderLock = "carchanger\\obrinex\\lock";

// The folders below the game folder that runs write their own files into (the ledger's, its
// store, the log's): none of them may be a link, or a run would write wherever it leads.
inline constexpr const char* kRunFolders[] = {"carchanger", "carchanger\\obrinex",
                                              "carchanger\\obrinex\\store", "carchanger\\cars"};

// The error text that refuses a run when a folder of kRunFolders, or the lock file, is a link
// below `gameDir`; nothing when none is.
std::optional<std::string> linkedRunFolder(FileSystem& files, const std::string& gameDir);

struct LockWaiting {
    // How long to wait for another run; zero tries once.
    std::chrono::milliseconds limit{std::chrono::seconds(60)};
    // Called once when the lock is found held, with the holder's process id ("" when unknown).
    std::function<void(const std::string& holder)> started;
    // Called between tries, so that a window keeps painting.
    std::function<void()> whileWaiting;
};

class GameFolderLock {
  public:
    enum class Status {
        Held,   // the lock is this run's until the object goes
        Busy,   // another run held it for the whole wait
        Failed, // the game folder does not exist, a folder of the run's is a link, or the lock
                // file or its folders could not be made or opened
        Free,   // no lock file, and none was made: no run ever wrote there; for a shared lock
                // also a lock file that is a link or no plain file, which every writer refuses
    };

    // The lock is taken only in a game folder that exists, and never while a folder that runs
    // write into (kRunFolders) is a link. An exclusive lock with LockFileUse::CreateMissing
    // creates the lock file and its folders where they are missing; with ExistingOnly, and a
    // shared lock, nothing is created: a folder without a lock file is Free, which a shared
    // lock counts as held (no run is writing there) and an exclusive one does not (a run that
    // then finds it must write takes the lock again with CreateMissing).
    static GameFolderLock take(FileSystem& files, const std::string& gameDir, LockKind kind,
                               const LockWaiting& waiting, LockFileUse use = LockFileUse::CreateMissing);

    Status status() const { return status_; }
    bool held() const {
        return status_ == Status::Held || (status_ == Status::Free && kind_ == LockKind::Shared);
    }
    // Busy: the holder's process id, if known. Failed: the error text.
    const std::string& holder() const { return holder_; }
    const std::string& error() const { return error_; }
    // The text that says a run found the folder busy, ending with `nothing` (". Nothing was
    // installed").
    std::string busyText(const std::string& nothing) const;

  private:
    Status status_ = Status::Failed;
    LockKind kind_ = LockKind::Exclusive;
    std::string holder_;
    std::string error_;
    std::unique_ptr<FileLock> lock_;
};

} // namespace obrinex
