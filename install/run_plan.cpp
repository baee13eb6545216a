#include "install/run_plan.h"

#include "base/errors.h"
#include "base/paths.h"
#include "text/cp1252.h"

#include <set>

namespace obrinex {

namespace {

constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kPathNotFound = 3;

} // namespace

RunOutcome runInstallPlan(const InstallPlan& plan, FileSystem& files, RunJournal* journal,
                          const ProgressReport& progress) {
    RunOutcome outcome;
    RunProgress done;
    std::vector<std::uint64_t> sizes(plan.steps.size(), 0);
    if (progress) {
        for (std::size_t i = 0; i < plan.steps.size(); ++i) {
            if (plan.steps[i].action == PlanStep::Action::Copy) {
                ++done.files;
                sizes[i] = files.fileSize(plan.path(plan.steps[i].from)).value_or(0);
                done.bytes += sizes[i];
            }
        }
    }
    std::vector<std::string> written; // folders copied into, in first-use order
    std::set<std::string> seen;
    // A file is listed once, however many steps it failed (a missing model goes to two names).
    const auto fail = [&](const std::string& path, std::uint32_t error, std::size_t step) {
        outcome.failedSteps.push_back({path, error, step, {}});
        for (const auto& failure : outcome.failures) {
            if (failure.path == path) {
                return;
            }
        }
        outcome.failures.push_back({path, error, step, {}});
    };
    const auto usedFolder = [&](const std::string& folder) {
        if (seen.insert(lowerCp1252(folder)).second) {
            // What an ended run left behind goes before this run writes beside it.
            files.removeTemporaries(folder);
            written.push_back(folder);
        }
    };

    // Every copy is written whole into its temporary file first; no target is touched yet. The
    // file system stages them in the order that reads their sources best (an archive's own).
    struct Pending {
        std::size_t step;
        std::unique_ptr<StagedCopy> copy;
        std::string fingerprint;
    };
    std::vector<Pending> pending;
    std::vector<CopyOrder> orders;
    std::vector<std::size_t> orderStep;
    const Fingerprint fingerprint = journal ? Fingerprint::Compute : Fingerprint::Skip;
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
        const PlanStep& step = plan.steps[i];
        const std::string target = plan.path(step.to);
        if (step.action == PlanStep::Action::Folder) {
            if (files.directoryExists(target)) {
                continue;
            }
            if (auto error = files.createDirectory(target)) {
                outcome.folderError = error;
                outcome.failedFolder = target;
                break;
            }
            // The new folder's own entry reaches the disk with the others (the game folder's
            // own, outside it, is the system's).
            if (!step.to.relative.empty()) {
                usedFolder(folderPart(plan.path({PlanRoot::Game, ""}) + step.to.relative));
            }
            continue;
        }

        const std::string source = plan.path(step.from);
        const std::string folder = folderPart(target);
        if (!files.fileExists(source)) {
            fail(source, kFileNotFound, i);
            continue;
        }
        if (!files.directoryExists(folder)) {
            fail(target, kPathNotFound, i);
            continue;
        }
        usedFolder(folder);
        orders.push_back({source, target});
        orderStep.push_back(i);
    }
    std::vector<Staged> staged = files.stageCopies(orders, fingerprint, [&](std::size_t k) {
        if (progress) {
            done.current = orders[k].target;
            progress(done);
            ++done.filesDone;
            done.bytesDone += sizes[orderStep[k]];
        }
    });
    bool damaged = false;
    for (std::size_t k = 0; k < orders.size() && k < staged.size(); ++k) {
        const CopyResult& result = staged[k].result;
        if (result.failed()) {
            const bool source = result.side == CopyResult::Side::Source;
            fail(source ? orders[k].source : orders[k].target, result.error, orderStep[k]);
            damaged = damaged || (source && result.error == kSourceDamaged);
        } else {
            pending.push_back({orderStep[k], std::move(staged[k].copy), result.fingerprint});
        }
    }
    if (progress) {
        done.current.clear();
        progress(done);
    }
    // A source found damaged ends the run before anything is replaced or recorded: no copy is
    // kept, and every temporary goes.
    if (damaged) {
        pending.clear();
        return outcome;
    }

    // One wait for the disk: every new byte is there before any target is replaced.
    std::vector<StagedCopy*> copies;
    for (const Pending& copy : pending) {
        copies.push_back(copy.copy.get());
    }
    const std::vector<std::uint32_t> flushed = files.flushStaged(copies);
    for (std::size_t k = 0; k < pending.size(); ++k) {
        if (k < flushed.size() && flushed[k] != 0) {
            fail(plan.path(plan.steps[pending[k].step].to), flushed[k], pending[k].step);
            pending[k].copy.reset();
        }
    }
    std::erase_if(pending, [](const Pending& copy) { return !copy.copy; });

    // The ledger names every change before it happens.
    const bool begun = journal != nullptr && !pending.empty();
    if (begun) {
        outcome.journalError = journal->begin(plan);
        if (!outcome.journalError.empty()) {
            return outcome;
        }
    }

    // The contents the ledger keeps are moved into its store, not copied, and made durable
    // there before the first target is replaced.
    std::vector<std::string> keptIn;
    std::set<std::size_t> movedAside;
    for (Pending& copy : pending) {
        const PlanStep& step = plan.steps[copy.step];
        const std::string keptAs = begun ? journal->keptAs(step) : std::string();
        if (keptAs.empty()) {
            continue;
        }
        const std::string target = plan.path(step.to);
        if (auto error = files.moveAside(target, keptAs)) {
            fail(target, error, copy.step);
            copy.copy.reset();
            continue;
        }
        journal->kept(step);
        movedAside.insert(copy.step);
        keptIn.push_back(folderPart(keptAs));
        keptIn.push_back(folderPart(target));
    }
    std::erase_if(pending, [](const Pending& copy) { return !copy.copy; });
    if (!keptIn.empty()) {
        if (auto error = files.syncFolders(keptIn)) {
            // Not one target is replaced while its old content may not be on the disk; the
            // ledger still names each, so restore puts them back.
            for (const Pending& copy : pending) {
                fail(plan.path(plan.steps[copy.step].to), error, copy.step);
            }
            pending.clear();
        }
    }

    for (Pending& copy : pending) {
        const PlanStep& step = plan.steps[copy.step];
        if (auto error = files.commitStaged(*copy.copy)) {
            const std::string target = plan.path(step.to);
            fail(target, error, copy.step);
            // A content moved aside for this copy goes back to its place.
            if (movedAside.count(copy.step) > 0 && begun) {
                files.copyFile(journal->storeOf(step), target);
            }
        } else if (journal != nullptr) {
            journal->copied(step, copy.fingerprint);
        }
    }
    // The renames themselves reach the disk once per folder, not once per file.
    if (auto error = files.syncFolders(written)) {
        outcome.failures.push_back(
            {written.empty() ? plan.gameDir : written.front(), error, plan.steps.size(), {}});
    }
    if (begun) {
        if (std::string problem = journal->end(); !problem.empty()) {
            outcome.failures.push_back({{}, 0, plan.steps.size(), problem});
        }
    }
    return outcome;
}

std::string failureListText(const std::vector<CopyFailure>& failures, std::size_t maxLines) {
    std::string text = failures.size() == 1
                           ? "1 file could not be installed:"
                           : std::to_string(failures.size()) + " files could not be installed:";
    const std::size_t shown = failures.size() > maxLines ? maxLines - 1 : failures.size();
    for (std::size_t i = 0; i < shown; ++i) {
        const CopyFailure& failure = failures[i];
        const std::string reason =
            failure.reason.empty() ? systemErrorMessage(failure.error) : failure.reason;
        text += "\r\n" + (failure.path.empty() ? reason : "\"" + failure.path + "\": " + reason) + ".";
    }
    if (shown < failures.size()) {
        text += "\r\n... and " + std::to_string(failures.size() - shown) + " more.";
    }
    return text;
}

} // namespace obrinex
