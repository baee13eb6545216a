// obrinex games: the game folders that the game's registry record names, in every Wine prefix
// on Linux, in the registry on Windows.
#include "frontends/cli/cli.h"

#include <memory>
#include <ostream>

namespace obrinex::cli {

namespace {

struct GamesOptions {
    bool json = false;
};

Json orNull(Context& context, const std::optional<std::string>& hostPath) {
    return hostPath ? Json(context.host.shownHostPath(*hostPath)) : Json(nullptr);
}

// Warnings go to the error stream before either output form, so with --json standard output holds
// only the JSON document. Every path returns kDone, including an empty list.
int runGames(Context& context, const GamesOptions& options) {
    const FinderResult found = context.host.findGames();
    for (const std::string& warning : found.warnings) {
        context.err << "obrinex: " << tr("warning: {1}", {warning}) << '\n';
    }
    if (options.json) {
        Json games = Json::array();
        // Folder and prefix become JSON null when absent, so each entry always carries all four
        // keys.
        for (const FoundGame& game : found.games) {
            games.push_back(Json{{"folder", orNull(context, game.folder)},
                                 {"record", jsonText(game.record)},
                                 {"prefix", orNull(context, game.prefix)},
                                 {"exists", game.exists}});
        }
        printJson(context.out, Json{{"games", games}});
        return kDone;
    }
    // Only the text output says this; the JSON output gives an empty array.
    if (found.games.empty()) {
        context.out << tr("No game folder found: no registry record of the game.") << '\n';
    }
    for (const FoundGame& game : found.games) {
        // The record is held in code page 1252 and is converted to UTF-8 for the terminal.
        const std::string record = cp1252ToUtf8(game.record);
        // " (missing)" appears only when a folder is known but does not exist; a game without a
        // folder shows its record instead, with no such mark.
        context.out << (game.folder ? context.host.shownHostPath(*game.folder)
                                    : tr("{1} (its drive has no folder)", {record}))
                    << (game.exists || !game.folder ? "" : tr(" (missing)")) << '\n';
        // The prefix is named only when the game has one.
        context.out << "    "
                    << (game.prefix ? tr("record {1} in the prefix {2}",
                                         {record, context.host.shownHostPath(*game.prefix)})
                                    : tr("record {1}", {record}));
        context.out << '\n';
    }
    return kDone;
}

} // namespace

Command addGamesCommand(CLI::App& app, Context& context) {
    // The options live in a shared pointer because the run lambda outlives this function and reads
    // the flags after parsing fills them.
    auto options = std::make_shared<GamesOptions>();
    CLI::App* command =
        app.add_subcommand("games", tr("The game folders that the game's registry record names"));
    addJsonFlag(*command, options->json);
    command->footer(
        tr("On Linux every Wine prefix is read: $WINEPREFIX, ~/.wine, the Proton prefixes of every Steam\n"
           "library, Lutris' ~/Games/*, and the bottles of Bottles (native and Flatpak). A command without\n"
           "--game uses the one existing folder found here.\n\n"
           "Example:\n  obrinex games     lists each folder with the record and the prefix it came from"));
    // The context is captured by reference, so it must outlive the returned command.
    return {command, [&context, options] { return runGames(context, *options); }};
}

} // namespace obrinex::cli
