// obrinex install: the wizard's Finish for the choices given on the command line. The options
// become the choices the wizard's pages would give, and the same installation unit carries
// them out, with the same lock, ledger and log as the window.
#include "base/errors.h"
#include "catalogue/catalogue.h"
#include "catalogue/target_files.h"
#include "frontends/cli/cli.h"
#include "frontends/cli/progress.h"
#include "install/confined_files.h"
#include "install/installation.h"
#include "install/plan.h"
#include "ledger/ledger.h"
#include "package/descriptor.h"
#include "package/package_files.h"
#include "package/package_report.h"
#include "text/cp1252.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>

namespace obrinex::cli {

namespace {

struct InstallOptions {
    std::string package;
    std::optional<std::string> packageFolder;
    std::optional<std::string> game;
    std::vector<std::string> cars;
    std::string language = "deutsch";
    std::optional<std::string> colour;
    std::optional<std::string> variant;
    bool sounds = false;
    bool vehicles = false;
    bool backupModels = false;
    bool backupSounds = false;
    bool backupVehicles = false;
    bool createFolder = false;
    bool noShared = false;
    bool dryRun = false;
    bool json = false;
    bool quiet = false;
    int wait = 60;
    std::optional<unsigned> codePage;
};

// A name of the list, matched as Windows matches file names; nothing when it has none such.
std::optional<std::string> listedName(const std::vector<std::string>& names, const std::string& wanted) {
    for (const std::string& name : names) {
        if (equalNoCase(name, wanted)) {
            return name;
        }
    }
    return std::nullopt;
}

std::string planPathText(const PlanPath& path) {
    return (path.root == PlanRoot::Package ? "package/" : "game/") + relativeJsonPath(path.relative);
}

Json planJson(const InstallPlan& plan) {
    Json steps = Json::array();
    for (const PlanStep& step : plan.steps) {
        if (step.action == PlanStep::Action::Folder) {
            steps.push_back(Json{{"action", "folder"}, {"path", relativeJsonPath(step.to.relative)}});
        } else {
            steps.push_back(Json{{"action", "copy"},
                                 {"from", planPathText(step.from)},
                                 {"to", relativeJsonPath(step.to.relative)},
                                 {"replaces", step.replaces}});
        }
    }
    return steps;
}

// The choices of the wizard's pages, made from the options: the same values the wizard's
// controls give, for the same installation unit.
InstallationRequest requestFromOptions(FileSystem& files, const InstallOptions& options,
                                       const std::string& package, const std::string& game,
                                       const PackageReport& report, const std::set<int>& rows,
                                       const std::optional<std::string>& colour,
                                       const std::optional<std::string>& variant) {
    InstallationRequest request;
    InstallChoices& choices = request.choices;
    choices.packageDir = package;
    choices.gameDir = game;
    choices.createGameFolder = !files.directoryExists(game);
    choices.sourceModel = variant ? "cars\\" + *variant : "models\\" + report.model;
    choices.sourceExtraModel = report.extraModel.empty() ? std::string() : "models\\" + report.extraModel;
    for (std::size_t i = 0; i < report.maps.size() && i < static_cast<std::size_t>(kMaxMapFiles); ++i) {
        choices.maps.push_back(report.maps[i]);
    }
    const std::vector<int> chosen(rows.begin(), rows.end());
    choices.cars = carRows(chosen);
    // The extra model and the sounds follow the highest chosen car.
    lookupTargetFiles(choices.cars.back().row, choices.names);
    if (options.backupModels) {
        const int row = *rows.begin();
        if (!files.fileExists(game + "models\\" + choices.names.TargetModel1)) {
            throw UsageError{tr("the game has no model of row {1} to back up", {std::to_string(row)})};
        }
        choices.modelBackup = choices.names;
    }
    if (!report.colours.empty()) {
        choices.colour = colour ? ColourChoice::File : ColourChoice::Standard;
        choices.colourFile = colour.value_or("");
    }
    choices.installSounds = options.sounds;
    choices.backupSounds = options.backupSounds;
    choices.installVehicles = options.vehicles;
    choices.backupVehicles = options.backupVehicles;

    LogChoice& log = request.log;
    log.kind = rows.size() == 1 ? LogChoice::Kind::Single : LogChoice::Kind::Multiple;
    log.rows = chosen;
    log.car = report.car.empty() ? "(no name)" : report.car;
    Language language = Language::German;
    for (Language candidate : kLanguages) {
        if (languageKey(candidate) == options.language) {
            language = candidate;
        }
    }
    log.catalogue = catalogueRows(language);
    log.maps = planInstallation(choices, files).maps;
    return request;
}

// A step's line of the text output: what it does, and for a run what became of it.
std::string stepText(const PlanStep& step) {
    if (step.action == PlanStep::Action::Folder) {
        return tr("folder {1}", {relativeJsonPath(step.to.relative)});
    }
    return step.replaces
               ? tr("copy   {1} -> {2} (replaces)",
                    {planPathText(step.from), relativeJsonPath(step.to.relative)})
               : tr("copy   {1} -> {2}", {planPathText(step.from), relativeJsonPath(step.to.relative)});
}

// A log row of the text output after its first word ("would", "recorded"): "row 5: Racer in place
// of Bolt Ace Coupe (rot)".
std::string recordText(const RecordedRow& entry) {
    const std::initializer_list<std::string> values = {std::to_string(entry.row), cp1252ToUtf8(entry.car),
                                                       cp1252ToUtf8(entry.replaced)};
    return entry.update ? tr("row {1}: {2} in place of {3} (updated)", values)
                        : tr("row {1}: {2} in place of {3}", values);
}

// A dry run's log row after "would": "record row 5: Racer in place of Bolt Ace Coupe (rot)".
std::string plannedRecordText(const RecordedRow& entry) {
    const std::initializer_list<std::string> values = {std::to_string(entry.row), cp1252ToUtf8(entry.car),
                                                       cp1252ToUtf8(entry.replaced)};
    return entry.update ? tr("record row {1}: {2} in place of {3} (updated)", values)
                        : tr("record row {1}: {2} in place of {3}", values);
}

// The files that another car uses, one entry for each file and row.
Json sharedJson(const std::vector<SharedFile>& shared) {
    Json entries = Json::array();
    for (const SharedFile& file : shared) {
        entries.push_back(Json{{"path", relativeJsonPath(file.path)},
                               {"row", file.row},
                               {"car", jsonText(file.car)},
                               {"installation", file.installation}});
    }
    return entries;
}

// One line for each shared file, its rows and their cars after it, in the order of the steps.
void printShared(std::ostream& out, const std::vector<SharedFile>& shared) {
    for (std::size_t i = 0; i < shared.size(); ++i) {
        if (i == 0 || !equalNoCase(shared[i].path, shared[i - 1].path)) {
            out << (i == 0 ? "" : "\n") << "shares " << tr("{1} with", {relativeJsonPath(shared[i].path)})
                << ' ';
        } else {
            out << ", ";
        }
        out << tr("row {1} ({2})", {std::to_string(shared[i].row), cp1252ToUtf8(shared[i].car)});
    }
    if (!shared.empty()) {
        out << '\n';
    }
}

Json logJson(const std::vector<RecordedRow>& rows) {
    Json log = Json::array();
    for (const auto& entry : rows) {
        log.push_back(Json{{"row", entry.row},
                           {"car", jsonText(entry.car)},
                           {"replaced", jsonText(entry.replaced)},
                           {"update", entry.update}});
    }
    return log;
}

// What the run has to say: its failures on the error stream, and with --json the whole outcome.
struct InstallOutput {
    Context& context;
    const InstallOptions& options;
    Json failures = Json::array();
    Json shared = Json::array();

    void failure(const std::string& path, const std::string& reason) {
        failures.push_back(Json{{"path", path}, {"reason", reason}});
    }
    int finish(const Json& plan, const Json& log, bool done) {
        for (const auto& failure : failures) {
            const std::string path = failure["path"].get<std::string>();
            const std::string reason = failure["reason"].get<std::string>();
            context.err << "obrinex: " << (path.empty() ? reason : tr("failed: {1}: {2}", {path, reason}))
                        << '\n';
        }
        if (options.json) {
            printJson(context.out, Json{{"plan", plan},
                                        {"log", log},
                                        {"done", done},
                                        {"failures", failures},
                                        {"shared", shared},
                                        {"codePage", context.codePage}});
        }
        return done || options.dryRun ? kDone : kProblems;
    }
};

// The options turned into the installation's request. The choices are checked before anything
// runs: a usage error throws and changes nothing; a package that cannot be installed or a game
// folder that is missing is a failure of `output`, and gives no request.
std::optional<InstallationRequest> installationRequest(Context& context, const InstallOptions& options,
                                                       const std::vector<int>& given, FileSystem& files,
                                                       const PackageArgument& packageGiven,
                                                       const std::string& game, InstallOutput& output) {
    const PackageReport& report = packageGiven.report;
    const std::set<int> rows(given.begin(), given.end());
    if (rows.empty()) {
        throw UsageError{tr("give the row to replace with --car ROW ('obrinex cars' lists them)")};
    }
    if (rows.size() == 1 && !isCarRow(*rows.begin())) {
        throw UsageError{tr("row {1} is a header or blank row, not a car", {std::to_string(*rows.begin())})};
    }
    if (std::none_of(rows.begin(), rows.end(), isCarRow)) {
        throw UsageError{tr("rows {1} ... are header or blank rows; at least one car is needed",
                            {std::to_string(*rows.begin())})};
    }
    // The options are the player's UTF-8; the package's names are the program's texts.
    std::optional<std::string> colour, variant;
    if (options.colour && !(colour = listedName(report.colours, textOfHostName(*options.colour)))) {
        throw UsageError{tr("the package has no colour {1} in its color folder", {*options.colour})};
    }
    if (options.variant && !(variant = listedName(report.variants, textOfHostName(*options.variant)))) {
        throw UsageError{tr("the package has no car variant {1} in its cars folder", {*options.variant})};
    }
    if (options.sounds && report.sounds.empty()) {
        throw UsageError{tr("the package has no sounds to install")};
    }
    if (options.vehicles && !report.vehiclesBin) {
        throw UsageError{tr("the package has no vehicle table to install")};
    }
    if (options.backupModels && rows.size() != 1) {
        throw UsageError{tr("--backup-models goes with one --car only")};
    }

    if (!report.startable()) {
        for (const std::string& problem : report.problems) {
            output.failure("", shownText(context, problem));
        }
        output.failure("", tr("the package cannot be installed"));
        return std::nullopt;
    }
    if (!files.directoryExists(game) && !options.createFolder) {
        output.failure("", tr("the game folder {1} does not exist; --create-folder creates it",
                              {shownPath(context, game)}));
        return std::nullopt;
    }
    InstallationRequest request =
        requestFromOptions(files, options, packageGiven.folder, game, report, rows, colour, variant);
    request.log.codePage = context.codePage;
    return request;
}

// --dry-run: the plan, the shared files and the log rows the request would give, worked out
// under the lock held shared, which writes nothing.
int printDryRun(Context& context, const InstallOptions& options, FileSystem& files,
                const InstallationRequest& request, InstallOutput& output) {
    const InstallationOutcome preview = previewInstallation(files, request);
    const InstallPlan& plan = preview.plan;
    output.shared = sharedJson(preview.shared);
    std::vector<RecordedRow> planned;
    if (!preview.error.empty()) {
        output.failure("", shownText(context, preview.error));
    } else {
        try {
            planned = plannedLogRows(preview.log.rows, request.log);
        } catch (const AppError& error) {
            output.failure("", shownText(context, error.text()));
        }
    }
    // A plan worked out without the lock could not be checked for shared files: it is not shown
    // as if nothing were shared.
    if (!options.json && !options.quiet && preview.error.empty()) {
        printShared(context.out, preview.shared);
        for (const PlanStep& step : plan.steps) {
            context.out << "would " << stepText(step) << '\n';
        }
        for (const auto& entry : planned) {
            context.out << "would " << plannedRecordText(entry) << '\n';
        }
        context.out << tr("Dry run: nothing was written.") << '\n';
    }
    output.finish(planJson(plan), logJson(planned), false);
    return output.failures.empty() ? kDone : kProblems;
}

// The outcome turned into text and JSON: each step's line, the rows recorded (or not), and the
// failures.
int printOutcome(Context& context, const InstallOptions& options, const InstallationRequest& request,
                 const InstallationOutcome& outcome, const std::string& game, InstallOutput& output) {
    const InstallPlan& plan = outcome.plan;
    // What became of each step: failed, or not reached when the run stopped early. An archive
    // found damaged on the way is the one failure: no copy of it was kept.
    output.shared = sharedJson(outcome.shared);
    std::map<std::size_t, std::string> failedSteps;
    const std::string damage = context.host.archiveDamage();
    if (!damage.empty()) {
        output.failure("", shownText(context, damage));
    }
    for (const CopyFailure& failure : damage.empty() ? outcome.run.failures : std::vector<CopyFailure>{}) {
        std::string path = failure.path;
        const std::string reason =
            shownText(context, failure.reason.empty() ? systemErrorMessage(failure.error) : failure.reason);
        if (failure.step < plan.steps.size()) {
            const PlanStep& step = plan.steps[failure.step];
            path = failure.path == plan.path(step.from) ? planPathText(step.from)
                                                        : relativeJsonPath(step.to.relative);
        }
        output.failure(path, reason);
    }
    for (const CopyFailure& failure : outcome.run.failedSteps) {
        failedSteps[failure.step] = shownText(context, systemErrorMessage(failure.error));
    }
    std::size_t reached = plan.steps.size();
    if (outcome.run.folderError != 0) {
        for (std::size_t i = 0; i < plan.steps.size(); ++i) {
            if (plan.path(plan.steps[i].to) == outcome.run.failedFolder) {
                failedSteps[i] = systemErrorMessage(outcome.run.folderError);
                reached = i + 1;
                break;
            }
        }
        output.failure(relativeJsonPath(outcome.run.failedFolder.substr(
                           std::min(game.size(), outcome.run.failedFolder.size()))),
                       IoError(outcome.run.folderError).text());
    }
    if (!outcome.run.journalError.empty()) {
        reached = 0;
        output.failure("", shownText(context, outcome.run.journalError));
    }
    if (!outcome.error.empty()) {
        output.failure("", shownText(context, outcome.error));
    }
    if (outcome.status == InstallationOutcome::Status::Busy) {
        reached = 0;
    }
    if (outcome.status == InstallationOutcome::Status::Declined) {
        reached = 0;
        for (std::size_t i = 0; i < outcome.shared.size(); ++i) {
            const SharedFile& file = outcome.shared[i];
            if (i == 0 || !equalNoCase(file.path, outcome.shared[i - 1].path)) {
                output.failure(relativeJsonPath(file.path),
                               tr("another car uses this file; nothing was installed (--no-shared)"));
            }
        }
    }

    if (!options.json) {
        if (!options.quiet) {
            printShared(context.out, outcome.shared);
            for (std::size_t i = 0; i < plan.steps.size(); ++i) {
                auto failed = failedSteps.find(i);
                if (failed != failedSteps.end()) {
                    context.out << "failed  " << stepText(plan.steps[i]) << ": " << failed->second << '\n';
                } else if (i < reached) {
                    context.out << "done    " << stepText(plan.steps[i]) << '\n';
                } else {
                    context.out << "skipped " << stepText(plan.steps[i]) << '\n';
                }
            }
        }
        if (outcome.done()) {
            for (const auto& entry : outcome.recorded) {
                context.out << "recorded " << recordText(entry) << '\n';
            }
            context.out << trn("Installed {1} over {2} car.", "Installed {1} over {2} cars.",
                               outcome.recorded.size(),
                               {cp1252ToUtf8(request.log.car), std::to_string(outcome.recorded.size())})
                        << '\n';
        } else {
            std::vector<RecordedRow> planned;
            try {
                planned = plannedLogRows(outcome.log.rows, request.log);
            } catch (const AppError&) {
                // The rows that were not recorded are named by the failure already.
            }
            for (const auto& entry : planned) {
                context.out << tr("not recorded: row {1}: {2} in place of {3}",
                                  {std::to_string(entry.row), cp1252ToUtf8(entry.car),
                                   cp1252ToUtf8(entry.replaced)})
                            << '\n';
            }
            context.out << trn("Not installed: {1} failure; nothing was recorded in the log.",
                               "Not installed: {1} failures; nothing was recorded in the log.",
                               output.failures.size(), {std::to_string(output.failures.size())})
                        << '\n';
        }
    }
    return output.finish(planJson(plan),
                         logJson(outcome.done() ? outcome.recorded : std::vector<RecordedRow>{}),
                         outcome.done());
}

int runInstall(Context& context, const InstallOptions& options) {
    // A --car that names no row is a usage error before anything is read.
    const std::vector<int> given = carRowsArgument(options.cars);
    chooseCodePage(context, options.codePage, &options.game);
    // The game folder is known before the package is read, so that an archive's entries unpacked
    // on the way to another can wait there for the copies; a usage error about it still comes
    // after the package's own.
    std::optional<std::string> gameGiven;
    std::optional<UsageError> gameError;
    try {
        gameGiven = gameFolderArgument(context, options.game);
    } catch (const UsageError& error) {
        gameError = error;
    }
    Progress progress(context,
                      options.json || options.quiet ? Progress::Shown::Never : Progress::Shown::OnTerminal);
    const PackageArgument packageGiven = packageArgument(
        context, options.package, options.packageFolder, options.dryRun ? PackageUse::DryRun : PackageUse::Install,
        gameGiven, progress.unpacking());
    progress.finish();
    if (gameError) {
        throw *gameError;
    }
    const std::string game = *gameGiven;
    // The run reads only the package and the game folder, and writes only into the game folder.
    PackageFiles packageFiles(context.host.files(), packageGiven.folder);
    ConfinedFileSystem confined(packageFiles, packageGiven.folder, game);
    FileSystem& files = confined;

    InstallOutput output{context, options};
    std::optional<InstallationRequest> request =
        installationRequest(context, options, given, files, packageGiven, game, output);
    if (!request) {
        return output.finish(Json::array(), Json::array(), false);
    }
    request->waiting.limit = std::chrono::seconds(options.wait);
    request->waiting.started = [&](const std::string& holder) {
        context.err << "obrinex: " << waitingText(holder, options.wait) << '\n';
    };
    if (options.dryRun) {
        return printDryRun(context, options, files, *request, output);
    }

    request->time = ledgerTime(std::chrono::system_clock::now());
    // The player chose this package for these rows: the run goes ahead unless told not to.
    request->confirmShared = [&options](const std::vector<SharedFile>&) { return !options.noShared; };
    request->progress = progress.report();
    const InstallationOutcome outcome = runInstallation(files, *request);
    progress.finish();
    return printOutcome(context, options, *request, outcome, game, output);
}

} // namespace

Command addInstallCommand(CLI::App& app, Context& context) {
    auto options = std::make_shared<InstallOptions>();
    CLI::App* command = app.add_subcommand(
        "install", tr("Installs a package over one car or several, as the wizard's Finish does"));
    command->add_option("PACKAGE", options->package, tr("The package folder (the one that holds setup.ini)"))
        ->required();
    addPackageFolderOption(*command, options->packageFolder);
    addGameOption(*command, options->game);
    addCarOption(
        *command, options->cars,
        tr("A catalogue row to replace, 0 to 207 or its text in any language ('obrinex cars'); repeat "
           "for several"))
        ->required();
    command->add_option("--lang", options->language, tr("The language of the log's texts (default deutsch)"))
        ->check(catalogueLanguageCheck())
        ->type_name(tr("LANG"));
    command->add_option("--colour", options->colour,
                        tr("A colour file of the package's color folder (default Standard)"));
    command->add_option("--variant", options->variant, tr("A car variant of the package's cars folder"));
    command->add_flag("--sounds", options->sounds, tr("Install the package's sounds"));
    command->add_flag("--vehicles", options->vehicles, tr("Install the package's vehicle table"));
    command->add_flag("--backup-models", options->backupModels,
                      tr("Back up the game's models first (one --car only)"));
    command->add_flag("--backup-sounds", options->backupSounds, tr("Back up the game's sounds first"));
    command->add_flag("--backup-vehicles", options->backupVehicles,
                      tr("Back up the game's vehicle table first"));
    command->add_flag("--create-folder", options->createFolder,
                      tr("Create the game folder when it is missing"));
    command->add_flag("--no-shared", options->noShared,
                      tr("Install nothing when a file that another installed car uses would change"));
    command->add_flag("--dry-run", options->dryRun,
                      tr("Work the installation out and print it; write nothing"));
    addWaitOption(*command, options->wait);
    addQuietFlag(*command, options->quiet);
    addCodePageOption(*command, options->codePage);
    addJsonFlag(*command, options->json);
    command->footer(
        tr("Lines beginning with 'shares' name the files that another installed car uses and that\n"
           "the run would change, with that car's row; --no-shared then installs nothing.\n\n"
           "Exit status 0 when done (or the dry run was worked out), 1 when a file or the log failed\n"
           "(or --no-shared found a shared file), 2 for a usage error (nothing is written then).\n\n"
           "Examples:\n"
           "  obrinex install ~/Downloads/racer --car 5 --dry-run     what would be copied where\n"
           "  obrinex install ~/Downloads/racer --car 5 --car 6 --sounds\n"
           "  obrinex install ~/Downloads/racer --car \"Bolt Ace Coupe (rot)\"\n"));
    return {command, [&context, options] { return runInstall(context, *options); },
            [options] { return options->json; },
            [&context](const std::string& reason) {
                return Json{{"plan", Json::array()},
                            {"log", Json::array()},
                            {"done", false},
                            {"failures", Json::array({Json{{"path", ""}, {"reason", reason}}})},
                            {"shared", Json::array()},
                            {"codePage", context.codePage}};
            }};
}

} // namespace obrinex::cli
