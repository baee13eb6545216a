// One installation into a game folder, as one transaction: the game folder's lock taken, the
// log read as it is on the disk now, the plan worked out, the ledger written ahead, the copies
// made, the log recorded, the lock released. The wizard's Finish and `obrinex install` both
// call it with the choices they collected and show its outcome; it shows nothing itself.
#pragma once

#include "carlog/replacement.h"
#include "install/plan.h"
#include "install/run_plan.h"
#include "ledger/game_folder_lock.h"
#include "platform/platform.h"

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
};

struct InstallationOutcome {
    enum class Status {
        Done,   // every file copied and the log recorded
        Busy,   // another run held the game folder for the whole wait: nothing was done
        Failed, // see the fields below; the log was not recorded
    };
    Status status = Status::Failed;
    InstallPlan plan;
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

} // namespace obrinex
