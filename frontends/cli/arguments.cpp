// What several commands share: the --json flag and its printer, and the game folder given on
// the command line (the package is package_argument.cpp's).
#include "frontends/cli/cli.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ostream>

namespace obrinex::cli {

// Only binds the flag to `json`; each command's run decides from it whether to print one object or
// its usual lines.
void addJsonFlag(CLI::App& command, bool& json) {
    command.add_flag("--json", json, tr("Print one JSON object on standard output and nothing else"));
}

void addWaitOption(CLI::App& command, int& seconds) {
    command
        .add_option("--wait", seconds,
                    tr("Wait up to SECONDS for another run that is changing the game folder (default 60; 0 "
                       "does not wait)"))
        ->type_name(tr("SECONDS"))
        ->check(CLI::Validator(
            [](std::string& value) {
                // Only a leading "-" is refused here, so "--wait -5" gets this translated message,
                // while other text that is no integer is left to the parser's own conversion into
                // `seconds`.
                return value.starts_with("-") ? tr("{1} is not a number of seconds", {value}) : std::string();
            },
            ""));
}

void addQuietFlag(CLI::App& command, bool& quiet) {
    command.add_flag("--quiet,-q", quiet,
                     tr("Leave out the step lines and the progress; print the outcome only"));
}

void addTraceOption(CLI::App& command, Context& context) {
    // The trace starts as the option is parsed, before the command reads or writes anything.
    command
        .add_option_function<std::string>(
            "--trace",
            [&context](const std::string& file) {
                // Throwing a ValidationError makes the parse itself fail, so the command never
                // runs when the trace file cannot be recorded into.
                if (!context.host.traceTo(file)) {
                    throw CLI::ValidationError("--trace", tr("cannot record a trace into {1}", {file}));
                }
            },
            "Append every change made to the disk to FILE, one JSON object a line (for tests)")
        ->type_name("FILE")
        ->group("");
}

GameFolderLock lockGameFolder(Context& context, FileSystem& files, const std::string& game, LockKind kind,
                              int seconds) {
    LockWaiting waiting;
    // The limit is the whole seconds given; with 0 the limit is zero, and `started` is the one
    // place the waiting line is written, to standard error and not to the output that --json keeps
    // to one object.
    waiting.limit = std::chrono::seconds(seconds);
    waiting.started = [&context, seconds](const std::string& holder) {
        context.err << "obrinex: " << waitingText(holder, seconds) << '\n';
    };
    return GameFolderLock::take(files, game, kind, waiting);
}

std::string waitingText(const std::string& holder, int seconds) {
    // trn picks the singular or plural text by `seconds` (1 gives "second", 60 gives "seconds");
    // {1} is always the count, and {2}, the holder, appears only in the variant for a known
    // process.
    return holder.empty()
               ? trn("waiting for another run, which is changing this game folder (up to {1} second)",
                     "waiting for another run, which is changing this game folder (up to {1} seconds)",
                     static_cast<unsigned long>(seconds), {std::to_string(seconds)})
               : trn("waiting for process {2}, which is changing this game folder (up to {1} second)",
                     "waiting for process {2}, which is changing this game folder (up to {1} seconds)",
                     static_cast<unsigned long>(seconds), {std::to_string(seconds), holder});
}

std::optional<std::string> lockProblem(Context& context, const GameFolderLock& lock,
                                       const std::string& nothing) {
    // A held lock yields nothing, which is what callers test for; a busy folder gets busyText with
    // `nothing` at its end, any other failure the lock's error, and both pass through shownText so
    // the paths they quote read as the player knows them.
    if (lock.held()) {
        return std::nullopt;
    }
    return lock.status() == GameFolderLock::Status::Busy ? shownText(context, lock.busyText(nothing))
                                                         : shownText(context, lock.error());
}

std::string shownPath(Context& context, const std::string& programPath) {
    return context.host.shownPath(programPath);
}

std::string shownText(Context& context, const std::string& original) {
    const std::string text = translatedProblem(original);
    // The program quotes the paths it names; a quoted text that starts as a drive path is one.
    std::string shown;
    std::size_t at = 0;
    for (;;) {
        const auto open = text.find('"', at);
        // An opening quote with no closing one counts as no quote: the rest of the text, that
        // quote included, is copied over unchanged.
        const auto close = open == std::string::npos ? std::string::npos : text.find('"', open + 1);
        if (close == std::string::npos) {
            shown += cp1252ToUtf8(text.substr(at));
            return shown;
        }
        const std::string quoted = text.substr(open + 1, close - open - 1);
        // Only a letter, a colon and a separator make a drive path: "C:\game" and "d:/x" pass,
        // while "C:" alone, "ab\c" or an empty "" stay plain text.
        const bool drivePath = quoted.size() >= 3 && std::isalpha(static_cast<unsigned char>(quoted[0])) &&
                               quoted[1] == ':' && (quoted[2] == '\\' || quoted[2] == '/');
        // The text up to and including the opening quote is converted from Windows-1252; the
        // quoted path goes to the host as the program holds it, unconverted. For `no "C:\g\a.ini"
        // here` the output is `no "`, then the host's form of C:\g\a.ini, then `"`, then ` here`
        // on the next pass.
        shown += cp1252ToUtf8(text.substr(at, open + 1 - at));
        shown += drivePath ? context.host.shownPath(quoted) : cp1252ToUtf8(quoted);
        shown += '"';
        at = close + 1;
    }
}

Json shownTexts(Context& context, const std::vector<std::string>& texts) {
    Json array = Json::array();
    for (const std::string& text : texts) {
        array.push_back(shownText(context, text));
    }
    return array;
}

void printJson(std::ostream& out, const Json& value) {
    out << jsonLine(value) << '\n';
}

std::string relativeJsonPath(std::string relative) {
    // The copy taken by value is rewritten in place, so "data\cars\a.3ds" becomes
    // "data/cars/a.3ds" before the conversion to UTF-8.
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return cp1252ToUtf8(relative);
}

void addGameOption(CLI::App& command, std::optional<std::string>& game) {
    // A callback rather than a plain binding leaves `game` empty when --game is absent, while
    // "--game ''" sets it to an empty string that gameFolderArgument refuses with its own message.
    command
        .add_option_function<std::string>(
            "--game", [&game](const std::string& folder) { game = folder; },
            tr("The game folder (default: the one that 'obrinex games' finds)"))
        ->type_name(tr("DIR"));
}

std::string gameFolderArgument(Context& context, const std::optional<std::string>& option) {
    if (option) {
        if (option->empty()) {
            throw UsageError{tr("--game needs a folder")};
        }
        auto folder = context.host.programFolder(*option);
        if (!folder) {
            throw UsageError{
                tr("the game folder {1} cannot be used: its full path cannot be made, or a name in "
                   "it holds a backslash",
                   {context.host.shownHostPath(*option)})};
        }
        return *folder;
    }
    // The registry search is done once per context and kept, so chooseCodePage and a second call
    // here reuse it; its warnings are printed on every call that reaches this point.
    if (!context.games) {
        context.games = context.host.findGames();
    }
    const FinderResult& found = *context.games;
    for (const std::string& warning : found.warnings) {
        context.err << "obrinex: " << tr("warning: {1}", {warning}) << '\n';
    }
    std::vector<std::string> existing;
    std::string named;
    for (const FoundGame& game : found.games) {
        const std::string shown =
            game.folder ? context.host.shownHostPath(*game.folder) : cp1252ToUtf8(game.record);
        // Every record goes into `named` for the error messages, missing ones marked; a record
        // whose folder the finder could not make is shown by its record text.
        named += (named.empty() ? "" : ", ") + shown + (game.exists ? "" : tr(" (missing)"));
        if (game.exists) {
            existing.push_back(*game.folder);
        }
    }
    if (existing.size() == 1) {
        // The one existing folder goes through the --game branch again, so it is checked and
        // turned into the program's folder text exactly as a folder given by hand.
        return gameFolderArgument(context, existing.front());
    }
    // With no records at all the message names the registry; otherwise it lists them, telling
    // apart none existing from several.
    if (found.games.empty()) {
        throw UsageError{tr("no game folder found in the registry records; give one with --game DIR")};
    }
    throw UsageError{existing.empty()
                         ? tr("no existing game folder found ({1}); give one with --game DIR", {named})
                         : tr("several game folders found ({1}); give one with --game DIR", {named})};
}

void chooseCodePage(Context& context, const std::optional<unsigned>& option,
                    const std::optional<std::string>* game) {
    if (option) {
        context.codePage = *option;
        return;
    }
    std::optional<unsigned> prefix;
    // `game` null means the command has no game folder; pointing at a given --game, that host
    // path's prefix is asked; pointing at an empty optional, the registry's folders are searched
    // as gameFolderArgument searches them.
    if (game != nullptr && *game) {
        prefix = context.host.prefixCodePage(**game);
    } else if (game != nullptr) {
        if (!context.games) {
            context.games = context.host.findGames();
        }
        // The one existing folder that gameFolderArgument takes; with none or several it stops.
        const FoundGame* only = nullptr;
        int existing = 0;
        for (const FoundGame& found : context.games->games) {
            if (found.exists) {
                only = &found;
                ++existing;
            }
        }
        // With zero or several existing folders gameFolderArgument stops with a usage error, so no
        // prefix code page is taken then.
        if (existing == 1) {
            prefix = only->codePage;
        }
    }
    // Each candidate must pass isAnsiCodePage: a prefix page it refuses falls back to the
    // locale's, and a locale page it refuses too falls back to Windows-1252.
    context.codePage = prefix && isAnsiCodePage(*prefix) ? *prefix : context.host.localeCodePage();
    if (!isAnsiCodePage(context.codePage)) {
        context.codePage = kWindows1252;
    }
}

void addCodePageOption(CLI::App& command, std::optional<unsigned>& codePage) {
    command
        .add_option_function<unsigned>(
            "--code-page", [&codePage](unsigned number) { codePage = number; },
            tr("The system's ANSI code page in which the package is read, 1250 to 1258 (default: the Wine "
               "prefix's, else the locale's)"))
        ->type_name("N")
        // The parser's own range check would speak English; the range is in the help's text.
        ->check(CLI::Validator(
            [](std::string& value) {
                // At most five digits keeps stoul far from overflowing; anything that is no plain
                // number becomes page 0, which fails the range check, so "12a", "" and "999999"
                // all get the same translated message while "1252" passes.
                const bool number =
                    !value.empty() && value.size() <= 5 &&
                    std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
                const unsigned page = number ? static_cast<unsigned>(std::stoul(value)) : 0;
                return page >= kFirstAnsiCodePage && page <= kLastAnsiCodePage
                           ? std::string()
                           : tr("{1} is no code page from {2} to {3}",
                                {value, std::to_string(kFirstAnsiCodePage),
                                 std::to_string(kLastAnsiCodePage)});
            },
            ""));
}

} // namespace obrinex::cli
