// obrinex list: the installations the game folder's ledger holds, each with the car, its rows,
// its time, and whether the files it wrote are still as it wrote them.
#include "frontends/cli/cli.h"
#include "ledger/ledger_folder.h"
#include "text/cp1252.h"

#include <algorithm>
#include <memory>
#include <ostream>

namespace obrinex::cli {

namespace {

// Filled in by the parser while the command line is read and read only when the command runs; game
// stays empty when --game is not given, and json switches the output to one JSON object.
struct ListOptions {
    std::optional<std::string> game;
    bool json = false;
};

// Joins the numbers with bare commas and no spaces, so {3, 7, 12} gives "3,7,12" and an empty list
// gives an empty string.
std::string rowsText(const std::vector<int>& rows) {
    std::string text;
    for (int row : rows) {
        text += (text.empty() ? "" : ",") + std::to_string(row);
    }
    return text;
}

// A file that a later installation wrote the same bytes into is as this installation wrote it.
bool asWritten(const InstalledFile& file) {
    // Changed, Missing and Unfinished files never count, nor does an overwritten file whose bytes
    // now differ.
    return file.state == FileState::Intact || (file.state == FileState::Overwritten && file.sameBytes);
}

// The car of an installation of the ledger, by its number (UTF-8).
std::string carOf(const std::vector<InstallationStanding>& standings, std::uint64_t id) {
    // Takes the first standing whose installation has that number; when none has it, the
    // translated "installation N" stands in, so callers always get some text to show.
    for (const auto& standing : standings) {
        if (standing.installation.id == id) {
            return cp1252ToUtf8(standing.installation.car);
        }
    }
    return tr("installation {1}", {std::to_string(id)});
}

// "12 files: 11 intact, 1 changed", the states that occur in a fixed order.
std::string summaryText(const InstallationStanding& standing) {
    // Zero files stop here as "0 files", with no colon and no parts after it.
    const std::size_t files = standing.files.size();
    std::string text = trn("{1} file", "{1} files", files, {std::to_string(files)});
    if (files == 0) {
        return text;
    }
    const std::size_t intact =
        static_cast<std::size_t>(std::count_if(standing.files.begin(), standing.files.end(), asWritten));
    // Same-bytes overwritten files count as intact, so such files alone still give the short "all
    // intact" form.
    if (intact == files) {
        return text + ": " + tr("all intact");
    }
    // The array's order is the order of the parts in the text; the names stay untranslated here
    // and tr translates them as each part is built.
    const struct {
        FileState state;
        std::string_view name;
    } states[] = {{FileState::Intact, noop("{1} intact")},
                  {FileState::Changed, noop("{1} changed by someone else")},
                  {FileState::Missing, noop("{1} missing")},
                  {FileState::Overwritten, noop("{1} overwritten by a later installation")},
                  {FileState::Unfinished, noop("{1} cut off")}};
    std::string parts;
    for (const auto& state : states) {
        std::size_t count = standing.count(state.state);
        if (state.state == FileState::Intact) {
            count = intact;
        } else if (state.state == FileState::Overwritten) {
            // intact minus the Intact count is the number of same-bytes overwritten files, which
            // are already among the intact ones; subtracting them keeps any file from being
            // counted twice. Example: 12 files, 9 Intact, 1 Changed, 2 Overwritten of which 1 has
            // the same bytes: intact is 10, this gives 2 - (10 - 9) = 1, and the text reads "12
            // files: 10 intact, 1 changed by someone else, 1 overwritten by a later installation".
            count = standing.count(state.state) - (intact - standing.count(FileState::Intact));
        }
        if (count > 0) {
            parts += (parts.empty() ? "" : ", ") + tr(state.name, {std::to_string(count)});
        }
    }
    return text + ": " + parts;
}

// Characters of a UTF-8 text.
std::size_t lengthOf(const std::string& text) {
    // Counts every byte except UTF-8 continuation bytes (10xxxxxx), that is, code points: "Škoda"
    // is 6 bytes but 5 characters.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padded(std::string text, std::size_t width) {
    const std::size_t length = lengthOf(text);
    // Pads with spaces up to the width in characters; a longer text comes back whole, never cut,
    // so "Lada" at width 6 gives "Lada  ".
    return length < width ? text + std::string(width - length, ' ') : text;
}

// Paths of the files in exactly one state, in the standing's file order, as relativeJsonPath gives
// them; an empty array when no file is in that state.
Json pathsIn(const InstallationStanding& standing, FileState state) {
    Json paths = Json::array();
    for (const InstalledFile& file : standing.files) {
        if (file.state == state) {
            paths.push_back(relativeJsonPath(file.path));
        }
    }
    return paths;
}

// The standings of all installations are passed so that each overwritten file can name the car of
// the installation that holds it now, through carOf.
Json standingJson(const InstallationStanding& standing, const std::vector<InstallationStanding>& standings) {
    Json overwritten = Json::array();
    for (const InstalledFile& file : standing.files) {
        if (file.state == FileState::Overwritten) {
            // "by" is the number of the installation that overwrote the file, and "car" is looked
            // up by heldBy.
            overwritten.push_back(Json{{"path", relativeJsonPath(file.path)},
                                       {"by", file.overwrittenBy},
                                       {"car", carOf(standings, file.heldBy)},
                                       {"sameBytes", file.sameBytes}});
        }
    }
    const LedgerInstallation& installation = standing.installation;
    // Unlike the text summary, "intact" here counts only Intact files; same-bytes overwritten
    // files appear under "overwritten", with sameBytes true. A missing time is null.
    return Json{{"id", installation.id},
                {"car", jsonText(installation.car)},
                {"time", installation.time ? Json(*installation.time) : Json(nullptr)},
                {"rows", standing.rows},
                {"files", standing.files.size()},
                {"intact", standing.count(FileState::Intact)},
                {"changed", pathsIn(standing, FileState::Changed)},
                {"missing", pathsIn(standing, FileState::Missing)},
                {"overwritten", overwritten},
                {"unfinished", pathsIn(standing, FileState::Unfinished)}};
}

// Prints one aligned line per installation, then an indented line for each file that needs a look;
// an empty ledger gets one sentence instead.
void printText(std::ostream& out, const std::vector<InstallationStanding>& standings) {
    if (standings.empty()) {
        out << tr("The ledger holds no installation.") << '\n';
        return;
    }
    // Columns as wide as their widest entry, in characters.
    std::size_t idWidth = 0, carWidth = 0, rowsWidth = 0;
    for (const auto& standing : standings) {
        // Id widths are in digits, and car and rows widths in characters, so that UTF-8 car names
        // line up.
        idWidth = std::max(idWidth, std::to_string(standing.installation.id).size());
        carWidth = std::max(carWidth, lengthOf(cp1252ToUtf8(standing.installation.car)));
        rowsWidth = std::max(rowsWidth, lengthOf(tr("rows {1}", {rowsText(standing.rows)})));
    }
    // As wide as the id column plus its two-space gap, so the file lines start under the car
    // column.
    const std::string indent(idWidth + 2, ' ');
    for (const auto& standing : standings) {
        const LedgerInstallation& installation = standing.installation;
        std::string id = std::to_string(installation.id);
        // Ids are right-aligned (ids 7 and 12 give " 7" and "12"), and the time column has a fixed
        // width of 20 characters.
        std::string line =
            std::string(idWidth - id.size(), ' ') + id + "  " +
            padded(cp1252ToUtf8(installation.car), carWidth) + "  " +
            padded(tr("rows {1}", {rowsText(standing.rows)}), rowsWidth) + "  " +
            padded(installation.time ? cp1252ToUtf8(*installation.time) : tr("time not recorded"), 20) +
            "  " + summaryText(standing);
        out << line << '\n';
        // The files that need a look are named, and those that another car holds now with
        // other bytes, with that car; those a later installation wrote the same bytes into are
        // as this one wrote them.
        for (const InstalledFile& file : standing.files) {
            const std::string path = relativeJsonPath(file.path);
            // Intact files and overwritten files with the same bytes get an empty text, which the
            // check below skips.
            const std::string what = file.state == FileState::Changed      ? tr("changed: {1}", {path})
                                     : file.state == FileState::Missing    ? tr("missing: {1}", {path})
                                     : file.state == FileState::Unfinished ? tr("cut off: {1}", {path})
                                     : file.state == FileState::Overwritten && !file.sameBytes
                                         ? tr("now {1}'s: {2}", {carOf(standings, file.heldBy), path})
                                         : std::string();
            if (!what.empty()) {
                out << indent << what << '\n';
            }
        }
    }
}

// Locks the game folder for shared use, loads the ledger, works out each installation's standing
// from the files' fingerprints, and prints text or JSON.
int runList(Context& context, const ListOptions& options) {
    const std::string game = gameFolderArgument(context, options.game);
    FileSystem& files = context.host.files();
    // A folder found without --game exists; a mistyped one would otherwise read as an empty ledger.
    if (options.game && !files.directoryExists(game)) {
        context.err << "obrinex: " << tr("warning: there is no folder {1}", {*options.game}) << '\n';
    }
    // The lock object is kept in a local for the whole run, so the standings below are worked out
    // under it.
    const GameFolderLock lock = lockGameFolder(context, files, game, LockKind::Shared, 60);
    LedgerFolder folder(files, game);
    std::string problem;
    const auto notTaken = lockProblem(context, lock);
    // When the lock was not taken, the ledger is not read at all, and the lock's text is the error
    // shown.
    const auto ledger = notTaken ? std::nullopt : folder.load(problem);
    if (!ledger) {
        const std::string shown = notTaken ? *notTaken : shownText(context, problem);
        context.err << "obrinex: " << shown << '\n';
        if (options.json) {
            // Even on failure --json prints its object, with no installations and the error text,
            // so a reader of the output always gets one object.
            printJson(context.out, Json{{"installations", Json::array()}, {"error", shown}});
        }
        return kProblems;
    }
    // Each ledger path is appended directly to the game folder string to fingerprint the file as
    // it is now.
    const std::vector<InstallationStanding> standings = standingOf(
        *ledger, [&files, &game](const std::string& path) { return files.fingerprintFile(game + path); });
    if (options.json) {
        Json installations = Json::array();
        for (const auto& standing : standings) {
            installations.push_back(standingJson(standing, standings));
        }
        // The error key is null on success, so the success object has the same keys as the failure
        // one.
        printJson(context.out, Json{{"installations", installations}, {"error", nullptr}});
    } else {
        printText(context.out, standings);
    }
    return kDone;
}

} // namespace

// The options live in a shared_ptr that the run closure holds, so they outlive this function;
// context is captured by reference and must outlive the command.
Command addListCommand(CLI::App& app, Context& context) {
    auto options = std::make_shared<ListOptions>();
    CLI::App* command = app.add_subcommand(
        "list",
        tr("The installations the ledger holds, and whether their files are still as they wrote them"));
    addGameOption(*command, options->game);
    addJsonFlag(*command, options->json);
    command->footer(tr("Exit status 0, 1 when the ledger cannot be read.\n\n"
                       "Example:\n  obrinex list     one line per installation: car, rows, time, files\n"));
    return {command, [&context, options] { return runList(context, *options); }};
}

} // namespace obrinex::cli
