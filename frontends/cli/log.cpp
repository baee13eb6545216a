// obrinex log: the replacement log of a game folder.
#include "base/errors.h"
#include "carlog/replacement.h"
#include "frontends/cli/cli.h"

#include <memory>
#include <ostream>

namespace obrinex::cli {

namespace {

struct LogOptions {
    std::optional<std::string> game;
    bool json = false;
    std::optional<unsigned> codePage;
};

int runLog(Context& context, const LogOptions& options) {
    chooseCodePage(context, options.codePage, &options.game);
    const std::string game = gameFolderArgument(context, options.game);
    // A folder found without --game exists; a mistyped one would otherwise read as an empty log.
    if (options.game && !context.host.files().directoryExists(game)) {
        context.err << "obrinex: " << tr("warning: there is no folder {1}", {*options.game}) << '\n';
    }
    // A run that is writing the log is waited for, so that the rows shown are whole.
    const GameFolderLock lock = lockGameFolder(context, context.host.files(), game, LockKind::Shared, 60);
    if (auto problem = lockProblem(context, lock)) {
        context.err << "obrinex: " << *problem << '\n';
        if (options.json) {
            printJson(context.out, Json{{"rows", Json::array()}});
        }
        return kProblems;
    }
    // The log as the wizard's start-up loads it, with the wizard's message where it cannot.
    LogOnDisk log;
    std::vector<std::string> failures;
    try {
        log = readLogOnDisk(context.host.files(), game, context.codePage);
    } catch (const AppError& error) {
        failures.push_back(errorBoxText(error.text()));
    }
    // No car list file is an empty log, as at start-up.
    if (log.state == LogOnDisk::State::NotALog || log.state == LogOnDisk::State::Damaged) {
        failures.push_back(*carListMessage(log.state, carListPath(game)));
    }
    for (const std::string& failure : failures) {
        context.err << "obrinex: " << shownText(context, failure) << '\n';
    }
    // The rows with the names of each one's map list file.
    std::vector<std::optional<std::vector<std::string>>> maps;
    for (const CarListRow& row : log.rows) {
        maps.push_back(readMapList(context.host.files(), game, row.subItems.size() > 1 ? row.subItems[1] : "",
                                   context.codePage));
    }
    auto subItem = [](const CarListRow& row, std::size_t index) {
        return index < row.subItems.size() ? row.subItems[index] : std::string();
    };
    if (options.json) {
        Json rows = Json::array();
        for (std::size_t i = 0; i < log.rows.size(); ++i) {
            const CarListRow& row = log.rows[i];
            rows.push_back(Json{{"car", jsonText(row.caption)},
                                {"replaced", jsonText(subItem(row, 0))},
                                {"id", jsonText(subItem(row, 1))},
                                {"imageIndex", row.imageIndex},
                                {"maps", maps[i] ? jsonTexts(*maps[i]) : Json(nullptr)}});
        }
        printJson(context.out, Json{{"rows", rows}});
    } else if (failures.empty()) {
        if (log.rows.empty()) {
            context.out << tr("The replacement log is empty.") << '\n';
        }
        for (std::size_t i = 0; i < log.rows.size(); ++i) {
            const CarListRow& row = log.rows[i];
            std::string line = cp1252ToUtf8(subItem(row, 1)) + "  " + cp1252ToUtf8(row.caption) + "  " +
                               tr("(in place of {1})", {cp1252ToUtf8(subItem(row, 0))});
            if (maps[i]) {
                line += "  " + tr("maps:");
                for (const std::string& map : *maps[i]) {
                    line += " " + cp1252ToUtf8(map);
                }
            }
            context.out << line << '\n';
        }
    }
    return failures.empty() ? kDone : kProblems;
}

} // namespace

Command addLogCommand(CLI::App& app, Context& context) {
    auto options = std::make_shared<LogOptions>();
    CLI::App* command =
        app.add_subcommand("log", tr("The replacement log of a game folder: which car replaced which"));
    addGameOption(*command, options->game);
    addCodePageOption(*command, options->codePage);
    addJsonFlag(*command, options->json);
    command->footer(
        tr("Example:\n  obrinex log --game ~/.wine/drive_c/Games/Zarvo     one line per replaced car"));
    return {command, [&context, options] { return runLog(context, *options); }};
}

} // namespace obrinex::cli
