#include "ledger/restoration.h"

#include "base/errors.h"
#include "base/paths.h"
#include "carlog/log_rows.h"
#include "ledger/ledger_folder.h"

#include <algorithm>
#include <map>
#include <memory>

namespace obrinex {

namespace {

// The folders a run of this program writes into, where ended runs may have left temporaries:
// those every installation uses, and those of every file the ledger names.
std::vector<std::string> runFolders(const Ledger& ledger) {
    std::vector<std::string> folders = {"",
                                        "models\\",
                                        "maps\\",
                                        "sounds\\",
                                        "tables\\",
                                        "install_backup\\",
                                        "carchanger\\cars\\",
                                        "carchanger\\obrinex\\",
                                        "carchanger\\obrinex\\store\\"};
    for (const LedgerLayer& layer : ledger.layers) {
        folders.push_back(folderPart(layer.path));
    }
    std::set<std::string> seen;
    std::erase_if(folders, [&](const std::string& folder) { return !seen.insert(pathKey(folder)).second; });
    return folders;
}

// The ledger as a restore leaves it when some of its files could not be put back: those keep
// the layers they had, in their places, and their installations stay listed.
Ledger keepingFailed(const Ledger& before, const Ledger& after, const std::set<std::string>& failedKeys) {
    if (failedKeys.empty()) {
        return after;
    }
    // The plan keeps the layers it does not drop in their order, each still with its
    // installation, file and content written (one layer for each of those).
    Ledger result;
    std::set<std::uint64_t> used;
    std::size_t next = 0;
    for (const LedgerLayer& layer : before.layers) {
        const bool kept = next < after.layers.size() && after.layers[next].installation == layer.installation &&
                          after.layers[next].wrote == layer.wrote &&
                          pathKey(after.layers[next].path) == pathKey(layer.path);
        if (failedKeys.count(pathKey(layer.path)) > 0) {
            result.layers.push_back(layer);
        } else if (kept) {
            result.layers.push_back(after.layers[next]);
        } else {
            continue;
        }
        used.insert(layer.installation);
        next += kept ? 1 : 0;
    }
    for (const LedgerInstallation& installation : before.installations) {
        if (used.count(installation.id) > 0) {
            result.installations.push_back(installation);
        }
    }
    return result;
}

// How each step takes its content out of the store: a content that no other file needs any
// more is moved back (a rename), every other one copied.
enum class Way { Copy, Move, Remove };

std::vector<Way> waysOf(const Ledger& before, const RestorePlan& plan) {
    const std::set<std::string> stillNeeded = plan.after.neededContents();
    // The contents the stack of each file refers to, for the files the steps write: should one
    // of them fail, its layers stay and need those contents still.
    std::map<std::string, std::set<std::string>> stackOf;
    for (const RestoreStep& step : plan.steps) {
        stackOf[pathKey(step.path)];
    }
    for (const LedgerLayer& layer : before.layers) {
        auto found = stackOf.find(pathKey(layer.path));
        if (found != stackOf.end() && layer.replaced != kNoContent) {
            found->second.insert(layer.replaced);
        }
    }
    std::vector<Way> ways(plan.steps.size(), Way::Copy);
    std::map<std::string, std::size_t> lastUse;
    std::map<std::string, std::string> restoredWith; // file key -> the content its step writes
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
        if (plan.steps[i].action == RestoreStep::Action::Remove) {
            ways[i] = Way::Remove;
        } else {
            lastUse[plan.steps[i].content] = i;
            restoredWith[pathKey(plan.steps[i].path)] = plan.steps[i].content;
        }
    }
    for (const auto& use : lastUse) {
        const std::string& content = use.first;
        if (stillNeeded.count(content) > 0) {
            continue;
        }
        // Files that use this content are written by the steps that restore it; any other file
        // whose stack holds it keeps it in the store.
        const bool elsewhere = std::any_of(stackOf.begin(), stackOf.end(), [&](const auto& stack) {
            auto restored = restoredWith.find(stack.first);
            return stack.second.count(content) > 0 &&
                   (restored == restoredWith.end() || restored->second != content);
        });
        if (!elsewhere) {
            ways[use.second] = Way::Move;
        }
    }
    return ways;
}

std::string cannotWrite(const std::string& folder, std::uint32_t error) {
    return "Cannot write to \"" + folder + "\". " + systemErrorMessage(error);
}

} // namespace

RestoreOutcome runRestore(FileSystem& files, const RestoreRequest& request) {
    RestoreOutcome outcome;
    const std::string& game = request.gameDir;
    if (game.empty() || !files.directoryExists(game)) {
        outcome.error = "Cannot find the game folder \"" + game + "\"" + kNothingRestored;
        return outcome;
    }
    // A run never writes through a link where it keeps its own files, and says so even when it
    // would have nothing to do.
    if (!request.dryRun) {
        if (auto linked = linkedRunFolder(files, game)) {
            outcome.error = *linked + kNothingRestored;
            return outcome;
        }
    }
    LedgerFolder folder(files, game);
    const bool hasLedger = files.fileExists(folder.indexPath());
    if (!hasLedger && !request.all) {
        outcome.notHeld.assign(request.rows.begin(), request.rows.end());
        outcome.status = RestoreOutcome::Status::NotHeld;
        return outcome;
    }

    // A folder that no run ever locked or recorded into holds nothing to put back, and gets no
    // lock file. A run killed before its lock reached the disk may still have left temporaries:
    // those of ended runs go, which needs no lock, since a running one's are left alone.
    if (!hasLedger && !files.fileExists(game + kGameFolderLock)) {
        if (!request.dryRun) {
            for (const std::string& relative : runFolders(Ledger{})) {
                if (files.directoryExists(game + relative)) {
                    files.removeTemporaries(game + relative);
                }
            }
        }
        outcome.status = RestoreOutcome::Status::NothingToDo;
        return outcome;
    }
    LockWaiting waiting = request.waiting;
    waiting.started = [&outcome, started = request.waiting.started](const std::string& holder) {
        outcome.lockHolder = holder;
        if (started) {
            started(holder);
        }
    };
    // A dry run only reads, and may read beside other readers.
    const GameFolderLock lock =
        GameFolderLock::take(files, game, request.dryRun ? LockKind::Shared : LockKind::Exclusive, waiting);
    if (!lock.held()) {
        outcome.lockHolder = lock.holder();
        if (lock.status() == GameFolderLock::Status::Busy) {
            outcome.status = RestoreOutcome::Status::Busy;
            outcome.error = lock.busyText(kNothingRestored);
        } else {
            outcome.error = lock.error() + kNothingRestored;
        }
        return outcome;
    }

    std::string problem;
    std::optional<Ledger> read = folder.load(problem);
    if (!read) {
        outcome.error = problem;
        return outcome;
    }
    const Ledger& ledger = *read;
    const std::set<int> held = ledger.rows();
    if (request.all) {
        outcome.rows = held;
    } else {
        for (int row : request.rows) {
            if (held.count(row) == 0) {
                outcome.notHeld.push_back(row);
            }
        }
        if (!outcome.notHeld.empty()) {
            outcome.status = RestoreOutcome::Status::NotHeld;
            return outcome;
        }
        outcome.rows = request.rows;
    }

    // The files the rows touch are read side by side, once each.
    std::map<std::string, std::optional<std::string>> contents;
    {
        std::vector<std::string> paths;
        for (const LedgerLayer& layer : ledger.layers) {
            const bool touched = std::any_of(layer.rows.begin(), layer.rows.end(),
                                             [&](int row) { return outcome.rows.count(row) > 0; });
            if (touched && contents.try_emplace(pathKey(layer.path)).second) {
                paths.push_back(layer.path);
            }
        }
        std::vector<std::string> full;
        for (const std::string& path : paths) {
            full.push_back(game + path);
        }
        const std::vector<std::optional<std::string>> found = files.fingerprintFiles(full);
        for (std::size_t i = 0; i < paths.size() && i < found.size(); ++i) {
            contents[pathKey(paths[i])] = found[i];
        }
    }
    const CurrentContent current = [&](const std::string& path) {
        auto known = contents.find(pathKey(path));
        return known != contents.end() ? known->second : files.fingerprintFile(game + path);
    };
    RestorePlan plan = planRestore(ledger, outcome.rows, current, request.force);
    if (!request.force && !request.dryRun && !plan.refused.empty() && request.putBackChanged &&
        request.putBackChanged(plan.refused)) {
        plan = planRestore(ledger, outcome.rows, current, true);
    }
    outcome.plan = plan.steps;
    outcome.refused = plan.refused;

    if (request.dryRun) {
        // A row leaves the log once no layer serves it any more (a refused file keeps its rows).
        const std::set<int> still = plan.after.rows();
        std::set<int> gone;
        for (int row : outcome.rows) {
            if (still.count(row) == 0) {
                gone.insert(row);
            }
        }
        try {
            const std::set<int> listed = rowsInLog(files, game, gone);
            outcome.logRows.assign(listed.begin(), listed.end());
        } catch (const AppError& error) {
            outcome.error = error.text();
        }
        outcome.status = RestoreOutcome::Status::Planned;
        return outcome;
    }

    // What ended runs left beside the files goes first, also where a killed run never got as
    // far as naming anything in the ledger.
    for (const std::string& relative : runFolders(ledger)) {
        if (files.directoryExists(game + relative)) {
            files.removeTemporaries(game + relative);
        }
    }

    const std::vector<Way> ways = waysOf(ledger, plan);
    RunProgress progress;
    std::vector<std::uint64_t> sizes(plan.steps.size(), 0);
    if (request.progress) {
        progress.files = plan.steps.size();
        for (std::size_t i = 0; i < plan.steps.size(); ++i) {
            if (ways[i] != Way::Remove) {
                sizes[i] = files.fileSize(folder.storePath(plan.steps[i].content)).value_or(0);
                progress.bytes += sizes[i];
            }
        }
    }
    const auto advance = [&](std::size_t step) {
        if (request.progress) {
            progress.current = game + plan.steps[step].path;
            request.progress(progress);
            ++progress.filesDone;
            progress.bytesDone += sizes[step];
        }
    };

    std::set<std::string> failedKeys;
    std::vector<std::string> written; // the folders whose entries change
    std::set<std::string> seen;
    const auto wrote = [&](const std::string& path) {
        const std::string at = folderPart(path);
        if (seen.insert(pathKey(at)).second) {
            written.push_back(at);
        }
    };
    const auto fail = [&](std::size_t step, std::uint32_t error) {
        outcome.failed.push_back({plan.steps[step].path, systemErrorMessage(error)});
        failedKeys.insert(pathKey(plan.steps[step].path));
    };

    // The copies are written whole beside their files and flushed in one wait before any file
    // is replaced.
    struct Pending {
        std::size_t step;
        std::unique_ptr<StagedCopy> copy;
    };
    std::vector<Pending> pending;
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
        if (ways[i] != Way::Copy) {
            continue;
        }
        advance(i);
        const std::string target = game + plan.steps[i].path;
        Staged staged = files.stageCopy(folder.storePath(plan.steps[i].content), target, Fingerprint::Skip);
        if (staged.result.failed()) {
            fail(i, staged.result.error);
        } else {
            pending.push_back({i, std::move(staged.copy)});
        }
    }
    std::vector<StagedCopy*> copies;
    for (const Pending& copy : pending) {
        copies.push_back(copy.copy.get());
    }
    const std::vector<std::uint32_t> flushed = files.flushStaged(copies);
    bool copiedSome = false;
    for (std::size_t k = 0; k < pending.size(); ++k) {
        const std::size_t step = pending[k].step;
        std::uint32_t error = k < flushed.size() ? flushed[k] : 0;
        if (error == 0) {
            error = files.commitStaged(*pending[k].copy);
        }
        if (error != 0) {
            fail(step, error);
        } else {
            wrote(game + plan.steps[step].path);
            copiedSome = true;
            ++outcome.restored;
        }
    }
    pending.clear();

    // A content copied to one file and moved to another leaves the store only once the copy is
    // on the disk.
    const bool moving = std::find(ways.begin(), ways.end(), Way::Move) != ways.end();
    if (moving && copiedSome) {
        if (auto error = files.syncFolders(written)) {
            outcome.error = cannotWrite(written.front(), error);
            return outcome;
        }
    }
    if (moving) {
        written.push_back(folder.folder() + "store\\");
    }
    // The moves and removals go as one batch; a content that a file whose copy failed still
    // needs stays in the store, and is copied instead.
    const Ledger left = keepingFailed(ledger, plan.after, failedKeys);
    const std::set<std::string> stillNeeded = left.neededContents();
    std::vector<PlacedFile> batch;
    std::vector<std::size_t> batched;
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
        const RestoreStep& step = plan.steps[i];
        const std::string target = game + step.path;
        if (ways[i] == Way::Copy) {
            continue;
        }
        advance(i);
        if (ways[i] == Way::Remove && !files.fileExists(target)) {
            ++outcome.removed;
        } else if (ways[i] == Way::Move && stillNeeded.count(step.content) > 0) {
            if (auto error = files.copyFile(folder.storePath(step.content), target).error) {
                fail(i, error);
            } else {
                wrote(target);
                ++outcome.restored;
            }
        } else {
            batch.push_back({ways[i] == Way::Move ? folder.storePath(step.content) : std::string(), target});
            batched.push_back(i);
        }
    }
    const std::vector<std::uint32_t> placed = files.placeFiles(batch);
    for (std::size_t k = 0; k < batched.size(); ++k) {
        const std::size_t i = batched[k];
        if (const std::uint32_t error = k < placed.size() ? placed[k] : 5) {
            fail(i, error);
        } else {
            wrote(game + plan.steps[i].path);
            ++(ways[i] == Way::Move ? outcome.restored : outcome.removed);
        }
    }
    if (request.progress) {
        progress.current.clear();
        request.progress(progress);
    }
    // Every file is back on the disk before the log and the ledger let go of it.
    if (auto error = files.syncFolders(written)) {
        outcome.error = cannotWrite(written.empty() ? game : written.front(), error);
        return outcome;
    }

    const Ledger after = keepingFailed(ledger, plan.after, failedKeys);
    const std::set<int> still = after.rows();
    std::set<int> gone;
    for (int row : outcome.rows) {
        if (still.count(row) == 0) {
            gone.insert(row);
        }
    }
    // The log lets go of a row before the ledger does, so that no log row outlives the layers
    // that restore finds it by.
    const LogRemoval removal = removeLogRows(files, game, gone);
    outcome.logRows = removal.removed;
    if (!removal.error.empty()) {
        outcome.error = removal.error;
        return outcome;
    }
    if (encodeLedger(after) != encodeLedger(ledger)) {
        if (std::string saved = folder.save(after); !saved.empty()) {
            outcome.error = saved;
            return outcome;
        }
    }
    folder.dropUnneeded(after);
    if (outcome.failed.empty()) {
        outcome.status =
            outcome.rows.empty() ? RestoreOutcome::Status::NothingToDo : RestoreOutcome::Status::Done;
    }
    return outcome;
}

} // namespace obrinex
