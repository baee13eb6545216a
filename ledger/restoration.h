// Putting car rows back as one transaction of the game folder: the lock taken, the ledger and
// the log read as they are on the disk now, the plan worked out, the originals put back, the
// log rows and map list files removed, the ledger saved, the store emptied of what it no
// longer needs. `obrinex restore` and the stock cars dialog both call it and show its outcome;
// it shows nothing itself.
//
// The writes come in an order that a crash at any point leaves a folder that running restore
// again finishes: the originals are put back and made durable first, then the log loses its
// rows, then the ledger its layers, and only then does the store drop the contents.
#pragma once

#include "base/progress.h"
#include "ledger/game_folder_lock.h"
#include "ledger/ledger.h"
#include "platform/platform.h"

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace obrinex {

struct RestoreRequest {
    // The game folder, with its closing separator.
    std::string gameDir;
    // The rows to put back; ignored when `all`.
    std::set<int> rows;
    bool all = false;
    // Files changed since Obrinex wrote them are put back too.
    bool force = false;
    // Without `force`: asked once, under the lock and before anything is written, with the files
    // changed since Obrinex wrote them; true puts them back too, false leaves them and puts back
    // the rest. Not set: they are left.
    std::function<bool(const std::vector<RestoreRefusal>& changed)> putBackChanged;
    // Works the restore out and writes nothing.
    bool dryRun = false;
    LockWaiting waiting;
    ProgressReport progress;
};

struct RestoreOutcome {
    enum class Status {
        Done,        // every step carried out (files left alone are in `refused`)
        Planned,     // a dry run: worked out, nothing written
        NothingToDo, // the ledger holds no installation to put back: nothing written
        Busy,        // another run held the game folder for the whole wait: nothing written
        Failed,      // see `failed` and `error`
        NotHeld,     // rows the ledger holds nothing for (`notHeld`): nothing written
    };
    Status status = Status::Failed;
    // The rows put back (for --all, every row the ledger held).
    std::set<int> rows;
    std::vector<int> notHeld;
    // One step for each file to put back or remove, in the ledger's order, and the files left
    // as they are.
    std::vector<RestoreStep> plan;
    std::vector<RestoreRefusal> refused;
    // Steps that could not be done, with the system's reason; their files keep their layers.
    std::vector<RestoreRefusal> failed;
    // The rows whose log rows were taken out (a dry run: would be), ascending.
    std::vector<int> logRows;
    std::size_t restored = 0; // files given an earlier content back
    std::size_t removed = 0;  // files the installations had created, removed
    // The lock could not be taken, or the ledger or the log could not be read or written.
    std::string error;
    // The holder of the lock while the run waited or gave up ("" when unknown).
    std::string lockHolder;

    bool done() const { return status == Status::Done || status == Status::NothingToDo; }
    // Done, and nothing left alone.
    bool whole() const { return done() && refused.empty() && failed.empty() && error.empty(); }
};

// The text of a run that found the game folder busy or could not lock it.
inline constexpr const char* kNothingRestored = ". Nothing was restored";

RestoreOutcome runRestore(FileSystem& files, const RestoreRequest& request);

} // namespace obrinex
