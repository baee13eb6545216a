// obrinex restore and obrinex verify: car rows put back as the game had them, from the game
// folder's ledger, and the game folder compared with it.
#include "frontends/cli/cli.h"
#include "frontends/cli/progress.h"
#include "ledger/ledger_folder.h"
#include "ledger/restoration.h"

#include <chrono>
#include <map>
#include <memory>
#include <ostream>

namespace obrinex::cli {

namespace {

// Bound to the restore subcommand's options. wait is the number of seconds handed to the lock
// wait, 60 unless set.
struct RestoreOptions {
    std::optional<std::string> game;
    std::vector<std::string> cars;
    bool all = false;
    bool force = false;
    bool dryRun = false;
    bool json = false;
    bool quiet = false;
    int wait = 60;
};

// Each ledger path is appended to game as it stands. The callback keeps a reference to files,
// which must outlive it, and its own copy of game.
CurrentContent contentsOf(FileSystem& files, const std::string& game) {
    return [&files, game](const std::string& path) { return files.fingerprintFile(game + path); };
}

// Runs the restore once and reports it in two places: a JSON object or text lines on standard
// output, and refusals and failures on standard error. Returns kDone only when nothing was refused
// and nothing failed.
int restoreRows(Context& context, const RestoreOptions& options) {
    const std::vector<int> rows = carRowsArgument(options.cars);
    const std::string game = gameFolderArgument(context, options.game);
    FileSystem& files = context.host.files();

    RestoreRequest request;
    request.gameDir = game;
    // A row given twice counts once: --car 5 --car 5 asks for row 5 alone.
    request.rows = std::set<int>(rows.begin(), rows.end());
    request.all = options.all;
    request.force = options.force;
    request.dryRun = options.dryRun;
    request.waiting.limit = std::chrono::seconds(options.wait);
    // Called while another holder keeps the lock, so the player learns why the command is waiting.
    request.waiting.started = [&](const std::string& holder) {
        context.err << "obrinex: " << waitingText(holder, options.wait) << '\n';
    };
    // Dry runs write nothing, and JSON or quiet output must not carry a progress line.
    Progress progress(context, options.json || options.quiet || options.dryRun ? Progress::Shown::Never
                                                                               : Progress::Shown::OnTerminal);
    request.progress = progress.report();
    const RestoreOutcome outcome = runRestore(files, request);
    // The progress line is cleared before anything else is written to the terminal.
    progress.finish();

    using Status = RestoreOutcome::Status;
    // Only the first row the ledger does not hold is named; the footer gives exit status 2 for
    // this case.
    if (outcome.status == Status::NotHeld) {
        throw UsageError{
            tr("the ledger holds nothing for row {1}", {std::to_string(outcome.notHeld.front())})};
    }
    Json failures = Json::array();
    // Stopped before the ledger was read: the lock not taken, the ledger unreadable.
    if (outcome.status == Status::Busy || (outcome.status == Status::Failed && outcome.rows.empty() &&
                                           outcome.plan.empty() && outcome.refused.empty())) {
        // With --json the object keeps the shape of a full report, with empty arrays and done
        // false, so one reader handles both cases.
        const std::string reason = shownText(context, outcome.error);
        context.err << "obrinex: " << reason << '\n';
        if (options.json) {
            failures.push_back(Json{{"path", ""}, {"reason", reason}});
            printJson(context.out, Json{{"plan", Json::array()},
                                        {"refused", Json::array()},
                                        {"log", Json::array()},
                                        {"done", false},
                                        {"failures", failures}});
        }
        return kProblems;
    }

    // Every plan step is listed whether or not it was carried out; failures says which ones were
    // not.
    Json steps = Json::array();
    for (const RestoreStep& step : outcome.plan) {
        steps.push_back(Json{{"action", step.action == RestoreStep::Action::Remove ? "remove" : "restore"},
                             {"path", relativeJsonPath(step.path)}});
    }
    Json refused = Json::array();
    for (const RestoreRefusal& refusal : outcome.refused) {
        refused.push_back(
            Json{{"path", relativeJsonPath(refusal.path)}, {"reason", shownText(context, refusal.reason)}});
    }
    // Failed paths are kept as given, so each plan step can be matched to its reason below. A path
    // that fails twice keeps its last reason here but has both entries in failures.
    std::map<std::string, std::string> failedFiles;
    for (const RestoreRefusal& failed : outcome.failed) {
        failedFiles[failed.path] = shownText(context, failed.reason);
        failures.push_back(
            Json{{"path", relativeJsonPath(failed.path)}, {"reason", failedFiles[failed.path]}});
    }
    // An error raised after the ledger was read is kept as a failure with no path.
    if (!outcome.error.empty()) {
        failures.push_back(Json{{"path", ""}, {"reason", shownText(context, outcome.error)}});
    }
    // Refusals do not clear done: one refused file and no failure give done true, yet the exit
    // status is kProblems.
    const bool done = !options.dryRun && failures.empty();
    Json log = Json::array();
    for (int row : outcome.logRows) {
        log.push_back(Json{{"row", row}, {"action", "removed"}});
    }

    if (options.json) {
        printJson(
            context.out,
            Json{
                {"plan", steps}, {"refused", refused}, {"log", log}, {"done", done}, {"failures", failures}});
    } else {
        // --quiet drops only the per-step lines; the log rows and the summary are still printed.
        if (!options.quiet) {
            for (const RestoreStep& step : outcome.plan) {
                const std::string what = step.action == RestoreStep::Action::Remove
                                             ? tr("remove  {1}", {relativeJsonPath(step.path)})
                                             : tr("restore {1}", {relativeJsonPath(step.path)});
                auto failed = failedFiles.find(step.path);
                // A dry run wins over a failure, since nothing was attempted.
                if (options.dryRun) {
                    context.out << "would " << what << '\n';
                } else if (failed != failedFiles.end()) {
                    context.out << "failed  " << what << ": " << failed->second << '\n';
                } else {
                    context.out << "done    " << what << '\n';
                }
            }
        }
        for (int row : outcome.logRows) {
            context.out << (options.dryRun ? tr("would take row {1} out of the log", {std::to_string(row)})
                                           : tr("took row {1} out of the log", {std::to_string(row)}))
                        << '\n';
        }
        // No rows means the ledger held nothing, and this message is chosen even on a dry run.
        if (outcome.rows.empty()) {
            context.out << tr("The ledger holds no installation.") << '\n';
        } else if (options.dryRun) {
            context.out << tr("Dry run: nothing was written.") << '\n';
        } else if (done && outcome.refused.empty()) {
            context.out << trn("Restored {1} row.", "Restored {1} rows.", outcome.rows.size(),
                               {std::to_string(outcome.rows.size())})
                        << '\n';
        } else {
            // failures also counts an error without a path, so this number can exceed the count of
            // files that failed.
            context.out << tr("Not restored whole: {1} failed, {2} left alone.",
                              {std::to_string(failures.size()), std::to_string(outcome.refused.size())})
                        << '\n';
        }
    }
    // Refusals and failures go to standard error in both output modes.
    for (const RestoreRefusal& refusal : outcome.refused) {
        context.err << "obrinex: "
                    << tr("left alone: {1} ({2}; --force puts it back all the same)",
                          {relativeJsonPath(refusal.path), shownText(context, refusal.reason)})
                    << '\n';
    }
    for (const auto& failure : failures) {
        const std::string path = failure["path"].get<std::string>();
        const std::string reason = failure["reason"].get<std::string>();
        // An entry without a path carries the whole message, just as the early-stop case printed
        // it.
        context.err << "obrinex: " << (path.empty() ? reason : tr("failed: {1}: {2}", {path, reason}))
                    << '\n';
    }
    return outcome.refused.empty() && failures.empty() ? kDone : kProblems;
}

struct VerifyOptions {
    std::optional<std::string> game;
    bool json = false;
};

// Compares the ledger with the game folder under a shared lock and lists changed and missing
// files. Returns kDone only when both lists are empty.
int runVerify(Context& context, const VerifyOptions& options) {
    const std::string game = gameFolderArgument(context, options.game);
    FileSystem& files = context.host.files();
    // A mistyped --game would otherwise read as a folder whose every file is as written.
    if (options.game && !files.directoryExists(game)) {
        // This is only a warning: verify goes on and reports against the folder as given.
        context.err << "obrinex: " << tr("warning: there is no folder {1}", {*options.game}) << '\n';
    }
    // Whatever stops it, --json gets its one object, with the reason.
    const auto stopped = [&](const std::string& reason) {
        context.err << "obrinex: " << reason << '\n';
        if (options.json) {
            printJson(context.out,
                      Json{{"changed", Json::array()}, {"missing", Json::array()}, {"error", reason}});
        }
        return kProblems;
    };
    // The wait is fixed at 60 here, whereas restore takes it from --wait.
    const GameFolderLock lock = lockGameFolder(context, files, game, LockKind::Shared, 60);
    if (auto problem = lockProblem(context, lock)) {
        return stopped(*problem);
    }
    // load fills problem when it returns nothing, and that text becomes the reason for stopping.
    LedgerFolder folder(files, game);
    std::string problem;
    const auto ledger = folder.load(problem);
    if (!ledger) {
        return stopped(shownText(context, problem));
    }
    // verifyLedger receives the folder's current contents through contentsOf, one fingerprint per
    // path it asks for.
    const Verification result = verifyLedger(*ledger, contentsOf(files, game));
    Json changed = Json::array(), missing = Json::array();
    for (const std::string& path : result.changed) {
        changed.push_back(relativeJsonPath(path));
    }
    for (const std::string& path : result.missing) {
        missing.push_back(relativeJsonPath(path));
    }
    if (options.json) {
        printJson(context.out, Json{{"changed", changed}, {"missing", missing}});
    } else {
        for (const std::string& path : result.changed) {
            context.out << tr("changed {1}", {relativeJsonPath(path)}) << '\n';
        }
        for (const std::string& path : result.missing) {
            context.out << tr("missing {1}", {relativeJsonPath(path)}) << '\n';
        }
        // The all-clear line appears only when both lists are empty.
        if (result.changed.empty() && result.missing.empty()) {
            context.out << tr("Every file is as Obrinex last wrote it.") << '\n';
        }
    }
    return result.changed.empty() && result.missing.empty() ? kDone : kProblems;
}

} // namespace

Command addRestoreCommand(CLI::App& app, Context& context) {
    // The options live in a shared object because CLI11 writes into them during parsing, and the
    // run lambda reads them after this function has returned.
    auto options = std::make_shared<RestoreOptions>();
    CLI::App* command = app.add_subcommand(
        "restore",
        tr("Puts car rows back as the game had them before Obrinex installed over them, in any order"));
    addGameOption(*command, options->game);
    auto* cars = addCarOption(*command, options->cars,
                              tr("A catalogue row to put back, by its number or text; repeat for several"));
    auto* all = command->add_flag("--all", options->all, tr("Put back every row the ledger holds"));
    // CLI11 rejects --car together with --all; giving neither is caught only when the command
    // runs.
    cars->excludes(all);
    command->add_flag("--force", options->force,
                      tr("Put back files that were changed since Obrinex wrote them, too"));
    command->add_flag("--dry-run", options->dryRun, tr("Work the restore out and print it; write nothing"));
    addWaitOption(*command, options->wait);
    addQuietFlag(*command, options->quiet);
    addJsonFlag(*command, options->json);
    command->footer(
        tr("Exit status 0 when done, 1 when a file was left alone or failed, 2 for a row the ledger\n"
           "holds nothing for.\n\n"
           "Examples:\n"
           "  obrinex restore --car 5 --dry-run     what putting row 5 back would change\n"
           "  obrinex restore --all                 the game's files as it shipped them\n"));
    // Holds the command, its run, a query for --json, and a builder that wraps a reason in the
    // same object shape restoreRows prints.
    return {command,
            [&context, options, cars, all] {
                // Checked at run time, because parsing accepts a restore with neither option.
                if (cars->count() == 0 && all->count() == 0) {
                    throw UsageError{tr("give the rows to put back with --car ROW, or --all")};
                }
                return restoreRows(context, *options);
            },
            [options] { return options->json; },
            [](const std::string& reason) {
                return Json{{"plan", Json::array()},
                            {"refused", Json::array()},
                            {"log", Json::array()},
                            {"done", false},
                            {"failures", Json::array({Json{{"path", ""}, {"reason", reason}}})}};
            }};
}

Command addVerifyCommand(CLI::App& app, Context& context) {
    auto options = std::make_shared<VerifyOptions>();
    CLI::App* command =
        app.add_subcommand("verify", tr("Compares the game folder with the ledger of its installations"));
    addGameOption(*command, options->game);
    addJsonFlag(*command, options->json);
    command->footer(tr("Exit status 0 when every file is as Obrinex last wrote it, 1 otherwise.\n\n"
                       "Example:\n  obrinex verify --json     the files changed or removed since\n"));
    // Built from the command and its run alone, without the JSON query or builder restore gives.
    return {command, [&context, options] { return runVerify(context, *options); }};
}

} // namespace obrinex::cli
