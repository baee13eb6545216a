// One installation into a game folder, as one transaction: the game folder's lock taken, the
// log read as it is on the disk now, the plan worked out, the ledger written ahead, the copies
// made, the log recorded, the lock released. The wizard's Finish and `obrinex install` both
// call it with the choices they collected and show its outcome; it shows nothing itself.
#pragma once

#include "carlog/replacement.h"
#include "install/plan.h"
#include "install/run_plan.h"
#include "install/shared_files.h"
#include "ledger/game_folder_lock.h"
#include "platform/platform.h"

#include <functional>
#include <string>
#include <vector>

namespace obrinex {

struct InstallationRequest {
    InstallChoices choices;
    LogChoice log;
    LockWaiting waiting;
    ProgressReport progress;
    // When the installation began, as the ledger records it (ledgerTime).
    std::string time;
    // Asked under the lock, before the first write, when files that another car uses would get
    // other bytes (install/shared_files.h); false ends the run there with nothing written. None
    // goes ahead.
    std::function<bool(const std::vector<SharedFile>&)> confirmShared;
};

struct InstallationOutcome {
    enum class Status {
        Done,     // every file copied and the log recorded
        Busy,     // another run held the game folder for the whole wait: nothing was done
        Failed,   // see the fields below; the log was not recorded
        Declined, // confirmShared said no: nothing was written
    };
    Status status = Status::Failed;
    InstallPlan plan;
    // The files of the plan that another car uses, worked out before the first write.
    std::vector<SharedFile> shared;
    RunOutcome run;
    // The game folder could not be created (its code, as the run's folder errors are), the
    // lock could not be taken, or the log could not be read or recorded: the text to show.
    std::string error;
    // The log as the run found it on the disk, and, when done, with the run's rows in it.
    LogOnDisk log;
    std::vector<RecordedRow> recorded;
    // The holder of the lock while the run waited or gave up ("" when unknown).
    std::string lockHolder;

    bool done() const { return status == Status::Done; }
};

// The text of a run that found the game folder busy.
inline constexpr const char* kNothingInstalled = ". Nothing was installed";

InstallationOutcome runInstallation(FileSystem& files, const InstallationRequest& request);

// What the installation would do, worked out as runInstallation works it out but holding the
// game folder's lock shared, so that nothing is written, not even the lock: the plan, the log
// on the disk and the shared files (Done), or why it could not be (Busy, Failed with `error`).
InstallationOutcome previewInstallation(FileSystem& files, const InstallationRequest& request);

} // namespace obrinex
