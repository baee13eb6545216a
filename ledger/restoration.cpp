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

// One restore, phase by phase; each phase that ends the run says so by returning false, with
// the outcome filled in.
class Restoration {
  public:
    Restoration(FileSystem& files, const RestoreRequest& request, RestoreOutcome& outcome)
        : files_(files), request_(request), outcome_(outcome), game_(request.gameDir), folder_(files, game_) {
    }

    bool anythingToLock();
    // The outcome of a lock that was not taken.
    void notLocked(const GameFolderLock& lock);
    bool readLedger();
    void plan();
    void planDryRun();
    void removeTemporaries();
    bool putBack();
    // The log without the rows that no layer serves any more.
    bool takeOutLogRows();
    bool saveLedger();
    void emptyStore();

  private:
    std::set<int> rowsGone(const Ledger& after) const;
    void advance(std::size_t step);
    void wrote(const std::string& path);
    void fail(std::size_t step, std::uint32_t error);
    void copyFromStore();
    void moveAndRemove();

    FileSystem& files_;
    const RestoreRequest& request_;
    RestoreOutcome& outcome_;
    const std::string& game_;
    LedgerFolder folder_;
    bool hasLedger_ = false;
    Ledger ledger_;
    RestorePlan plan_;
    Ledger after_;
    std::vector<Way> ways_;
    RunProgress progress_;
    std::vector<std::uint64_t> sizes_;
    std::set<std::string> failedKeys_;
    std::vector<std::string> written_; // the folders whose entries change
    std::set<std::string> seen_;
    bool copiedSome_ = false;
};

bool Restoration::anythingToLock() {
    if (game_.empty() || !files_.directoryExists(game_)) {
        outcome_.error = "Cannot find the game folder \"" + game_ + "\"" + kNothingRestored;
        return false;
    }
    // A run never writes through a link where it keeps its own files, and says so even when it
    // would have nothing to do.
    if (!request_.dryRun) {
        if (auto linked = linkedRunFolder(files_, game_)) {
            outcome_.error = *linked + kNothingRestored;
            return false;
        }
    }
    hasLedger_ = files_.fileExists(folder_.indexPath());
    if (!hasLedger_ && !request_.all) {
        outcome_.notHeld.assign(request_.rows.begin(), request_.rows.end());
        outcome_.status = RestoreOutcome::Status::NotHeld;
        return false;
    }

    // A folder that no run ever locked or recorded into holds nothing to put back, and gets no
    // lock file. A run killed before its lock reached the disk may still have left temporaries:
    // those of ended runs go, which needs no lock, since a running one's are left alone.
    if (!hasLedger_ && !files_.fileExists(game_ + kGameFolderLock)) {
        if (!request_.dryRun) {
            for (const std::string& relative : runFolders(Ledger{})) {
                if (files_.directoryExists(game_ + relative)) {
                    files_.removeTemporaries(game_ + relative);
                }
            }
        }
        outcome_.status = RestoreOutcome::Status::NothingToDo;
        return false;
    }
    return true;
}

void Restoration::notLocked(const GameFolderLock& lock) {
    outcome_.lockHolder = lock.holder();
    if (lock.status() == GameFolderLock::Status::Busy) {
        outcome_.status = RestoreOutcome::Status::Busy;
        outcome_.error = lock.busyText(kNothingRestored);
    } else {
        outcome_.error = lock.error() + kNothingRestored;
    }
}

bool Restoration::readLedger() {
    std::string problem;
    std::optional<Ledger> read = folder_.load(problem);
    if (!read) {
        outcome_.error = problem;
        return false;
    }
    ledger_ = std::move(*read);
    const std::set<int> held = ledger_.rows();
    if (request_.all) {
        outcome_.rows = held;
        return true;
    }
    for (int row : request_.rows) {
        if (held.count(row) == 0) {
            outcome_.notHeld.push_back(row);
        }
    }
    if (!outcome_.notHeld.empty()) {
        outcome_.status = RestoreOutcome::Status::NotHeld;
        return false;
    }
    outcome_.rows = request_.rows;
    return true;
}

void Restoration::plan() {
    // The files the rows touch are read side by side, once each.
    std::map<std::string, std::optional<std::string>> contents;
    {
        std::vector<std::string> paths;
        for (const LedgerLayer& layer : ledger_.layers) {
            const bool touched = std::any_of(layer.rows.begin(), layer.rows.end(),
                                             [&](int row) { return outcome_.rows.count(row) > 0; });
            if (touched && contents.try_emplace(pathKey(layer.path)).second) {
                paths.push_back(layer.path);
            }
        }
        std::vector<std::string> full;
        for (const std::string& path : paths) {
            full.push_back(game_ + path);
        }
        const std::vector<std::optional<std::string>> found = files_.fingerprintFiles(full);
        for (std::size_t i = 0; i < paths.size() && i < found.size(); ++i) {
            contents[pathKey(paths[i])] = found[i];
        }
    }
    const CurrentContent current = [&](const std::string& path) {
        auto known = contents.find(pathKey(path));
        return known != contents.end() ? known->second : files_.fingerprintFile(game_ + path);
    };
    plan_ = planRestore(ledger_, outcome_.rows, current, request_.force);
    if (!request_.force && !request_.dryRun && !plan_.refused.empty() && request_.putBackChanged &&
        request_.putBackChanged(plan_.refused)) {
        plan_ = planRestore(ledger_, outcome_.rows, current, true);
    }
    outcome_.plan = plan_.steps;
    outcome_.refused = plan_.refused;
}

std::set<int> Restoration::rowsGone(const Ledger& after) const {
    // A row leaves the log once no layer serves it any more (a refused file keeps its rows).
    const std::set<int> still = after.rows();
    std::set<int> gone;
    for (int row : outcome_.rows) {
        if (still.count(row) == 0) {
            gone.insert(row);
        }
    }
    return gone;
}

void Restoration::planDryRun() {
    try {
        const std::set<int> listed = rowsInLog(files_, game_, rowsGone(plan_.after));
        outcome_.logRows.assign(listed.begin(), listed.end());
    } catch (const AppError& error) {
        outcome_.error = error.text();
    }
    outcome_.status = RestoreOutcome::Status::Planned;
}

void Restoration::removeTemporaries() {
    // What ended runs left beside the files goes first, also where a killed run never got as
    // far as naming anything in the ledger.
    for (const std::string& relative : runFolders(ledger_)) {
        if (files_.directoryExists(game_ + relative)) {
            files_.removeTemporaries(game_ + relative);
        }
    }
}

void Restoration::advance(std::size_t step) {
    if (request_.progress) {
        progress_.current = game_ + plan_.steps[step].path;
        request_.progress(progress_);
        ++progress_.filesDone;
        progress_.bytesDone += sizes_[step];
    }
}

void Restoration::wrote(const std::string& path) {
    const std::string at = folderPart(path);
    if (seen_.insert(pathKey(at)).second) {
        written_.push_back(at);
    }
}

void Restoration::fail(std::size_t step, std::uint32_t error) {
    outcome_.failed.push_back({plan_.steps[step].path, systemErrorMessage(error)});
    failedKeys_.insert(pathKey(plan_.steps[step].path));
}

bool Restoration::putBack() {
    ways_ = waysOf(ledger_, plan_);
    sizes_.assign(plan_.steps.size(), 0);
    if (request_.progress) {
        progress_.files = plan_.steps.size();
        for (std::size_t i = 0; i < plan_.steps.size(); ++i) {
            if (ways_[i] != Way::Remove) {
                sizes_[i] = files_.fileSize(folder_.storePath(plan_.steps[i].content)).value_or(0);
                progress_.bytes += sizes_[i];
            }
        }
    }
    copyFromStore();

    // A content copied to one file and moved to another leaves the store only once the copy is
    // on the disk.
    const bool moving = std::find(ways_.begin(), ways_.end(), Way::Move) != ways_.end();
    if (moving && copiedSome_) {
        if (auto error = files_.syncFolders(written_)) {
            outcome_.error = cannotWrite(written_.front(), error);
            return false;
        }
    }
    if (moving) {
        written_.push_back(folder_.folder() + "store\\");
    }
    moveAndRemove();
    if (request_.progress) {
        progress_.current.clear();
        request_.progress(progress_);
    }
    // Every file is back on the disk before the log and the ledger let go of it.
    if (auto error = files_.syncFolders(written_)) {
        outcome_.error = cannotWrite(written_.empty() ? game_ : written_.front(), error);
        return false;
    }
    return true;
}

void Restoration::copyFromStore() {
    // The copies are written whole beside their files and flushed in one wait before any file
    // is replaced.
    struct Pending {
        std::size_t step;
        std::unique_ptr<StagedCopy> copy;
    };
    std::vector<Pending> pending;
    for (std::size_t i = 0; i < plan_.steps.size(); ++i) {
        if (ways_[i] != Way::Copy) {
            continue;
        }
        advance(i);
        const std::string target = game_ + plan_.steps[i].path;
        Staged staged =
            files_.stageCopy(folder_.storePath(plan_.steps[i].content), target, Fingerprint::Skip);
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
    const std::vector<std::uint32_t> flushed = files_.flushStaged(copies);
    for (std::size_t k = 0; k < pending.size(); ++k) {
        const std::size_t step = pending[k].step;
        std::uint32_t error = k < flushed.size() ? flushed[k] : 0;
        if (error == 0) {
            error = files_.commitStaged(*pending[k].copy);
        }
        if (error != 0) {
            fail(step, error);
        } else {
            wrote(game_ + plan_.steps[step].path);
            copiedSome_ = true;
            ++outcome_.restored;
        }
    }
}

void Restoration::moveAndRemove() {
    // The moves and removals go as one batch; a content that a file whose copy failed still
    // needs stays in the store, and is copied instead.
    const Ledger left = keepingFailed(ledger_, plan_.after, failedKeys_);
    const std::set<std::string> stillNeeded = left.neededContents();
    std::vector<PlacedFile> batch;
    std::vector<std::size_t> batched;
    for (std::size_t i = 0; i < plan_.steps.size(); ++i) {
        const RestoreStep& step = plan_.steps[i];
        const std::string target = game_ + step.path;
        if (ways_[i] == Way::Copy) {
            continue;
        }
        advance(i);
        if (ways_[i] == Way::Remove && !files_.fileExists(target)) {
            ++outcome_.removed;
        } else if (ways_[i] == Way::Move && stillNeeded.count(step.content) > 0) {
            if (auto error = files_.copyFile(folder_.storePath(step.content), target).error) {
                fail(i, error);
            } else {
                wrote(target);
                ++outcome_.restored;
            }
        } else {
            batch.push_back(
                {ways_[i] == Way::Move ? folder_.storePath(step.content) : std::string(), target});
            batched.push_back(i);
        }
    }
    const std::vector<std::uint32_t> placed = files_.placeFiles(batch);
    for (std::size_t k = 0; k < batched.size(); ++k) {
        const std::size_t i = batched[k];
        if (const std::uint32_t error = k < placed.size() ? placed[k] : 5) {
            fail(i, error);
        } else {
            wrote(game_ + plan_.steps[i].path);
            ++(ways_[i] == Way::Move ? outcome_.restored : outcome_.removed);
        }
    }
}

bool Restoration::takeOutLogRows() {
    // The ledger as the run leaves it: the rows' layers gone, except the failed files'.
    after_ = keepingFailed(ledger_, plan_.after, failedKeys_);
    // The log lets go of a row before the ledger does, so that no log row outlives the layers
    // that restore finds it by.
    const LogRemoval removal = removeLogRows(files_, game_, rowsGone(after_));
    outcome_.logRows = removal.removed;
    if (!removal.error.empty()) {
        outcome_.error = removal.error;
        return false;
    }
    return true;
}

bool Restoration::saveLedger() {
    if (encodeLedger(after_) != encodeLedger(ledger_)) {
        if (std::string saved = folder_.save(after_); !saved.empty()) {
            outcome_.error = saved;
            return false;
        }
    }
    return true;
}

void Restoration::emptyStore() {
    folder_.dropUnneeded(after_);
    if (outcome_.failed.empty()) {
        outcome_.status =
            outcome_.rows.empty() ? RestoreOutcome::Status::NothingToDo : RestoreOutcome::Status::Done;
    }
}

} // namespace

RestoreOutcome runRestore(FileSystem& files, const RestoreRequest& request) {
    RestoreOutcome outcome;
    Restoration restoration(files, request, outcome);
    if (!restoration.anythingToLock()) {
        return outcome;
    }

    // The lock. A dry run only reads, and may read beside other readers.
    LockWaiting waiting = request.waiting;
    waiting.started = [&outcome, started = request.waiting.started](const std::string& holder) {
        outcome.lockHolder = holder;
        if (started) {
            started(holder);
        }
    };
    const GameFolderLock lock = GameFolderLock::take(
        files, request.gameDir, request.dryRun ? LockKind::Shared : LockKind::Exclusive, waiting);
    if (!lock.held()) {
        restoration.notLocked(lock);
        return outcome;
    }

    // The plan, from the ledger and the files as they are now.
    if (!restoration.readLedger()) {
        return outcome;
    }
    restoration.plan();
    if (request.dryRun) {
        restoration.planDryRun();
        return outcome;
    }

    // The files put back, in an order that a crash at any point leaves a folder that running
    // restore again finishes: the originals first, made durable; then the log loses its rows,
    // then the ledger its layers; only then does the store drop the contents.
    restoration.removeTemporaries();
    if (!restoration.putBack() || !restoration.takeOutLogRows() || !restoration.saveLedger()) {
        return outcome;
    }
    restoration.emptyStore();
    return outcome;
}

} // namespace obrinex
