#include "install/installation.h"

#include "base/errors.h"
#include "install/install_journal.h"

namespace obrinex {

namespace {

constexpr std::uint32_t kPathNotFound = 3;

// The outcome of a run that did not get the game folder's lock: busy, or the lock's own error.
void lockNotHeld(InstallationOutcome& outcome, const GameFolderLock& lock) {
    outcome.lockHolder = lock.holder();
    if (lock.status() == GameFolderLock::Status::Busy) {
        outcome.status = InstallationOutcome::Status::Busy;
        outcome.error = lock.busyText(kNothingInstalled);
    } else {
        outcome.error = lock.error() + kNothingInstalled;
    }
}

} // namespace

InstallationOutcome runInstallation(FileSystem& files, const InstallationRequest& request) {
    InstallationOutcome outcome;
    const InstallChoices& choices = request.choices;
    const std::string& game = choices.gameDir;

    // An empty folder text names no folder: the run fails as creating it fails, before anything
    // is written (the lock's folders would land in the working folder).
    if (game.empty()) {
        outcome.run.folderError = kPathNotFound;
        outcome.run.failedFolder = game;
        return outcome;
    }
    // The lock lives in the game folder, so a folder the player agreed to create is made first;
    // the plan still creates it, as a step that finds it made.
    if (choices.createGameFolder && !files.directoryExists(game)) {
        if (auto error = files.createDirectory(game); error != 0 && !files.directoryExists(game)) {
            outcome.run.folderError = error;
            outcome.run.failedFolder = game;
            return outcome;
        }
    }
    LockWaiting waiting = request.waiting;
    const auto started = waiting.started;
    waiting.started = [&outcome, started](const std::string& holder) {
        outcome.lockHolder = holder;
        if (started) {
            started(holder);
        }
    };
    const GameFolderLock lock = GameFolderLock::take(files, game, LockKind::Exclusive, waiting);
    if (!lock.held()) {
        lockNotHeld(outcome, lock);
        return outcome;
    }

    // What an ended run left in the game folder itself (entries of an archive it unpacked on the
    // way) goes; this run's own stay.
    files.removeTemporaries(game);

    // The log as it is now, not as it was when the choices were made: rows that another run
    // recorded meanwhile stay.
    try {
        outcome.log = readLogOnDisk(files, game, request.log.codePage);
    } catch (const AppError& error) {
        outcome.error = error.text();
        return outcome;
    }

    outcome.plan = planInstallation(choices, files);
    outcome.shared = findSharedFiles(files, outcome.plan, rowsOfRun(choices, request.log.rows),
                                     outcome.log.rows, request.log.codePage);
    if (!outcome.shared.empty() && request.confirmShared && !request.confirmShared(outcome.shared)) {
        outcome.status = InstallationOutcome::Status::Declined;
        return outcome;
    }
    LedgerFolder ledger(files, outcome.plan.gameDir);
    InstallJournal journal(ledger, request.log.car, request.time);
    outcome.run = runInstallPlan(outcome.plan, files, &journal, request.progress);
    if (!outcome.run.complete()) {
        return outcome;
    }
    // What an ended run left beside the log goes before this run writes there.
    if (files.directoryExists(game + "carchanger\\cars\\")) {
        files.removeTemporaries(game + "carchanger\\cars\\");
    }
    // The rows as read stay the outcome's log until the file holds the new ones.
    std::vector<CarListRow> rows = outcome.log.rows;
    try {
        outcome.recorded = recordReplacement(files, game, rows, request.log);
    } catch (const AppError& error) {
        outcome.error = error.text();
        outcome.recorded.clear();
        return outcome;
    }
    outcome.log.rows = std::move(rows);
    outcome.status = InstallationOutcome::Status::Done;
    return outcome;
}

InstallationOutcome previewInstallation(FileSystem& files, const InstallationRequest& request) {
    InstallationOutcome outcome;
    const InstallChoices& choices = request.choices;
    const std::string& game = choices.gameDir;
    // A folder still to be made holds nothing of any car.
    if (game.empty() || !files.directoryExists(game)) {
        outcome.plan = planInstallation(choices, files);
        outcome.status = InstallationOutcome::Status::Done;
        return outcome;
    }
    const GameFolderLock lock = GameFolderLock::take(files, game, LockKind::Shared, request.waiting);
    if (!lock.held()) {
        lockNotHeld(outcome, lock);
        outcome.plan = planInstallation(choices, files);
        return outcome;
    }
    outcome.plan = planInstallation(choices, files);
    try {
        outcome.log = readLogOnDisk(files, game, request.log.codePage);
    } catch (const AppError& error) {
        outcome.error = error.text();
        return outcome;
    }
    outcome.shared = findSharedFiles(files, outcome.plan, rowsOfRun(choices, request.log.rows),
                                     outcome.log.rows, request.log.codePage);
    outcome.status = InstallationOutcome::Status::Done;
    return outcome;
}

} // namespace obrinex
