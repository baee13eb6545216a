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
#include <ostream>
#include <set>

namespace obrinex::cli {

namespace {

struct InstallOptions {
    std::string package;
    std::optional<std::string> packageFolder;
    std::optional<std::string> game;
    std::vector<int> cars;
    std::string language = "deutsch";
    std::optional<std::string> colour;
    std::optional<std::string> variant;
    bool sounds = false;
    bool vehicles = false;
    bool backupModels = false;
    bool backupSounds = false;
    bool backupVehicles = false;
    bool createFolder = false;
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
            throw UsageError{"the game has no model of row " + std::to_string(row) + " to back up"};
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
        return "folder " + relativeJsonPath(step.to.relative);
    }
    return "copy   " + planPathText(step.from) + " -> " + relativeJsonPath(step.to.relative) +
           (step.replaces ? " (replaces)" : "");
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

int runInstall(Context& context, const InstallOptions& options) {
    chooseCodePage(context, options.codePage, &options.game);
    const PackageArgument packageGiven =
        packageArgument(context, options.package, options.packageFolder, PackageUse::Install);
    const std::string& package = packageGiven.folder;
    const PackageReport& report = packageGiven.report;
    const std::string game = gameFolderArgument(context, options.game);
    // The run reads only the package and the game folder, and writes only into the game folder.
    PackageFiles packageFiles(context.host.files(), package);
    ConfinedFileSystem confined(packageFiles, package, game);
    FileSystem& files = confined;

    // The choices are checked before anything runs: a usage error changes nothing.
    const std::set<int> rows(options.cars.begin(), options.cars.end());
    if (rows.empty()) {
        throw UsageError{"give the row to replace with --car ROW ('obrinex cars' lists them)"};
    }
    if (rows.size() == 1 && !isCarRow(*rows.begin())) {
        throw UsageError{"row " + std::to_string(*rows.begin()) + " is a header or blank row, not a car"};
    }
    if (std::none_of(rows.begin(), rows.end(), isCarRow)) {
        throw UsageError{"rows " + std::to_string(*rows.begin()) +
                         " ... are header or blank rows; at least one car is needed"};
    }
    // The options are the player's UTF-8; the package's names are the program's texts.
    std::optional<std::string> colour, variant;
    if (options.colour && !(colour = listedName(report.colours, textOfHostName(*options.colour)))) {
        throw UsageError{"the package has no colour " + *options.colour + " in its color folder"};
    }
    if (options.variant && !(variant = listedName(report.variants, textOfHostName(*options.variant)))) {
        throw UsageError{"the package has no car variant " + *options.variant + " in its cars folder"};
    }
    if (options.sounds && report.sounds.empty()) {
        throw UsageError{"the package has no sounds to install"};
    }
    if (options.vehicles && !report.vehiclesBin) {
        throw UsageError{"the package has no vehicle table to install"};
    }
    if (options.backupModels && rows.size() != 1) {
        throw UsageError{"--backup-models goes with one --car only"};
    }

    Json failures = Json::array();
    const auto finish = [&](const Json& plan, const Json& log, bool done) {
        for (const auto& failure : failures) {
            const std::string path = failure["path"].get<std::string>();
            context.err << "obrinex: " << (path.empty() ? "" : "failed: " + path + ": ")
                        << failure["reason"].get<std::string>() << '\n';
        }
        if (options.json) {
            printJson(context.out, Json{{"plan", plan},
                                        {"log", log},
                                        {"done", done},
                                        {"failures", failures},
                                        {"codePage", context.codePage}});
        }
        return done || options.dryRun ? kDone : kProblems;
    };
    if (!report.startable()) {
        for (const std::string& problem : report.problems) {
            failures.push_back(Json{{"path", ""}, {"reason", shownText(context, problem)}});
        }
        failures.push_back(Json{{"path", ""}, {"reason", "the package cannot be installed"}});
        return finish(Json::array(), Json::array(), false);
    }
    if (!files.directoryExists(game) && !options.createFolder) {
        failures.push_back(Json{{"path", ""},
                                {"reason", "the game folder " + shownPath(context, game) +
                                               " does not exist; --create-folder creates it"}});
        return finish(Json::array(), Json::array(), false);
    }
    InstallationRequest request =
        requestFromOptions(files, options, package, game, report, rows, colour, variant);
    request.log.codePage = context.codePage;

    if (options.dryRun) {
        const InstallPlan plan = planInstallation(request.choices, files);
        std::vector<RecordedRow> planned;
        try {
            planned = plannedLogRows(readLogOnDisk(files, game, context.codePage).rows, request.log);
        } catch (const AppError& error) {
            failures.push_back(Json{{"path", ""}, {"reason", shownText(context, error.text())}});
        }
        if (!options.json && !options.quiet) {
            for (const PlanStep& step : plan.steps) {
                context.out << "would " << stepText(step) << '\n';
            }
            for (const auto& entry : planned) {
                context.out << "would record row " << entry.row << ": " << cp1252ToUtf8(entry.car)
                            << " in place of " << cp1252ToUtf8(entry.replaced)
                            << (entry.update ? " (updated)" : "") << '\n';
            }
            context.out << "Dry run: nothing was written.\n";
        }
        finish(planJson(plan), logJson(planned), false);
        return failures.empty() ? kDone : kProblems;
    }

    request.time = ledgerTime(std::chrono::system_clock::now());
    request.waiting.limit = std::chrono::seconds(options.wait);
    request.waiting.started = [&](const std::string& holder) {
        context.err << "obrinex: waiting for " << (holder.empty() ? "another run" : "process " + holder)
                    << ", which is changing this game folder (up to " << options.wait << " seconds)\n";
    };
    Progress progress(context,
                      options.json || options.quiet ? Progress::Shown::Never : Progress::Shown::OnTerminal);
    request.progress = progress.report();
    const InstallationOutcome outcome = runInstallation(files, request);
    progress.finish();

    const InstallPlan& plan = outcome.plan;
    // What became of each step: failed, or not reached when the run stopped early.
    std::map<std::size_t, std::string> failedSteps;
    for (const CopyFailure& failure : outcome.run.failures) {
        std::string path = failure.path;
        const std::string reason =
            shownText(context, failure.reason.empty() ? systemErrorMessage(failure.error) : failure.reason);
        if (failure.step < plan.steps.size()) {
            const PlanStep& step = plan.steps[failure.step];
            path = failure.path == plan.path(step.from) ? planPathText(step.from)
                                                        : relativeJsonPath(step.to.relative);
        }
        failures.push_back(Json{{"path", path}, {"reason", reason}});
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
        failures.push_back(Json{{"path", relativeJsonPath(outcome.run.failedFolder.substr(
                                             std::min(game.size(), outcome.run.failedFolder.size())))},
                                {"reason", IoError(outcome.run.folderError).text()}});
    }
    if (!outcome.run.journalError.empty()) {
        reached = 0;
        failures.push_back(Json{{"path", ""}, {"reason", shownText(context, outcome.run.journalError)}});
    }
    if (!outcome.error.empty()) {
        failures.push_back(Json{{"path", ""}, {"reason", shownText(context, outcome.error)}});
    }
    if (outcome.status == InstallationOutcome::Status::Busy) {
        reached = 0;
    }

    if (!options.json) {
        if (!options.quiet) {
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
                context.out << "recorded row " << entry.row << ": " << cp1252ToUtf8(entry.car)
                            << " in place of " << cp1252ToUtf8(entry.replaced)
                            << (entry.update ? " (updated)" : "") << '\n';
            }
            context.out << "Installed " << cp1252ToUtf8(request.log.car) << " over "
                        << outcome.recorded.size() << (outcome.recorded.size() == 1 ? " car" : " cars")
                        << ".\n";
        } else {
            std::vector<RecordedRow> planned;
            try {
                planned = plannedLogRows(outcome.log.rows, request.log);
            } catch (const AppError&) {
                // The rows that were not recorded are named by the failure already.
            }
            for (const auto& entry : planned) {
                context.out << "not recorded: row " << entry.row << ": " << cp1252ToUtf8(entry.car)
                            << " in place of " << cp1252ToUtf8(entry.replaced) << '\n';
            }
            context.out << "Not installed: " << failures.size()
                        << (failures.size() == 1 ? " failure" : " failures")
                        << "; nothing was recorded in the log.\n";
        }
    }
    return finish(planJson(plan), logJson(outcome.done() ? outcome.recorded : std::vector<RecordedRow>{}),
                  outcome.done());
}

} // namespace

Command addInstallCommand(CLI::App& app, Context& context) {
    auto options = std::make_shared<InstallOptions>();
    CLI::App* command = app.add_subcommand(
        "install", "Installs a package over one car or several, as the wizard's Finish does");
    command->add_option("PACKAGE", options->package, "The package folder (the one that holds setup.ini)")
        ->required();
    addPackageFolderOption(*command, options->packageFolder);
    addGameOption(*command, options->game);
    command
        ->add_option("--car", options->cars,
                     "A catalogue row to replace, 0 to 207 ('obrinex cars'); repeat for several")
        ->check(CLI::Range(0, 207))
        ->required();
    command->add_option("--lang", options->language, "The language of the log's texts (default deutsch)")
        ->check(CLI::IsMember({"deutsch", "english", "cesky", "francais"}));
    command->add_option("--colour", options->colour,
                        "A colour file of the package's color folder (default Standard)");
    command->add_option("--variant", options->variant, "A car variant of the package's cars folder");
    command->add_flag("--sounds", options->sounds, "Install the package's sounds");
    command->add_flag("--vehicles", options->vehicles, "Install the package's vehicle table");
    command->add_flag("--backup-models", options->backupModels,
                      "Back up the game's models first (one --car only)");
    command->add_flag("--backup-sounds", options->backupSounds, "Back up the game's sounds first");
    command->add_flag("--backup-vehicles", options->backupVehicles, "Back up the game's vehicle table first");
    command->add_flag("--create-folder", options->createFolder, "Create the game folder when it is missing");
    command->add_flag("--dry-run", options->dryRun, "Work the installation out and print it; write nothing");
    addWaitOption(*command, options->wait);
    addQuietFlag(*command, options->quiet);
    addCodePageOption(*command, options->codePage);
    addJsonFlag(*command, options->json);
    command->footer(
        "Exit status 0 when done (or the dry run was worked out), 1 when a file or the log failed,\n"
        "2 for a usage error (nothing is written then).\n\n"
        "Examples:\n"
        "  obrinex install ~/Downloads/racer --car 5 --dry-run     what would be copied where\n"
        "  obrinex install ~/Downloads/racer --car 5 --car 6 --sounds\n");
    return {command, [&context, options] { return runInstall(context, *options); },
            [options] { return options->json; },
            [&context](const std::string& reason) {
                return Json{{"plan", Json::array()},
                            {"log", Json::array()},
                            {"done", false},
                            {"failures", Json::array({Json{{"path", ""}, {"reason", reason}}})},
                            {"codePage", context.codePage}};
            }};
}

} // namespace obrinex::cli
