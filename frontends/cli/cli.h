// The command line's shared pieces: the host it runs on, what a command is given, and the
// table of commands. A command is one file that adds its sub-command to the parser and returns
// what runs it; commands.cpp lists them.
#pragma once

#include "frontends/cli/texts.h"
#include "frontends/common/json_line.h"
#include "games/game_finder.h"
#include "ledger/game_folder_lock.h"
#include "package/package_report.h"
#include "platform/platform.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace obrinex::cli {

// Exit statuses.
inline constexpr int kDone = 0;
inline constexpr int kProblems = 1;
inline constexpr int kUsage = 2;

// A usage error found after parsing (a folder that cannot be used, no or several game folders):
// one line on standard error, status 2, nothing changed.
struct UsageError {
    std::string message; // UTF-8
};

// How many bytes of an archive of how many are read while it is unpacked; for a progress line.
using UnpackingReport = std::function<void(std::uint64_t read, std::uint64_t size)>;

// A package given as an archive file: what the host found in it.
struct ArchivedPackage {
    std::optional<std::string> kind;   // "zip", "7z", "rar", "tar"; nothing when it cannot be read
    std::optional<std::string> folder; // the package's folder inside, UTF-8, "/" between names, ""
                                       // for the root; nothing when there is none to take
    std::vector<std::string> problems; // Windows-1252: why there is none, or why it cannot be read
    // Files below the package's folder that are never read, with why (Windows-1252; "\" between
    // names, and a phrase such as "is a symbolic link in the archive").
    std::vector<std::pair<std::string, std::string>> refused;
};

// A package that the command cannot go on with: its problems go to standard error, the status
// is 1, and `json` (when not null) is what --json prints.
struct PackageRefused {
    std::vector<std::string> problems; // UTF-8
    Json json;
};

// What differs between Linux and Windows; frontends/cli/posix and frontends/cli/win32.
class Host {
  public:
    virtual ~Host() = default;
    virtual FileSystem& files() = 0;
    // The game folders the game's registry record names on this host.
    virtual FinderResult findGames() = 0;
    // The program's folder text (closing separator) for a folder given on the command line (the
    // host's spelling, UTF-8 on Windows; relative ones from the working folder): every name
    // carried as the platform layer carries host names, whatever letters it holds. Nothing when
    // the host cannot make it a full path, or a name in it holds a backslash (a letter of a POSIX
    // name, and a separator to the program).
    virtual std::optional<std::string> programFolder(const std::string& hostPath) = 0;
    // A program path as the player knows it, UTF-8: the host path on POSIX hosts, the path
    // itself on Windows; the host's own names, never escapes (bytes that are no UTF-8 aside,
    // which show as "\xHH").
    virtual std::string shownPath(const std::string& programPath) = 0;
    // A path as the host gave it (a game folder or a prefix that the finder found), UTF-8.
    virtual std::string shownHostPath(const std::string& hostPath) = 0;
    // Whether standard error goes to a terminal, where progress can be drawn in place.
    virtual bool errorIsTerminal() = 0;
    // The system's ANSI code page where no Wine prefix names one: GetACP on Windows; on POSIX
    // hosts the one Wine gives the locale (LC_ALL, LC_CTYPE, LANG).
    virtual unsigned localeCodePage() = 0;
    // The code page ("ACP") of the Wine prefix that holds the host folder `hostPath`; nothing
    // outside a prefix, for one that names none, and on Windows.
    virtual std::optional<unsigned> prefixCodePage(const std::string& hostPath) {
        (void)hostPath;
        return std::nullopt;
    }
    // Opens `hostPath` as an archive when it names a file rather than a folder, and from then on
    // files() shows the package inside it below programFolder(hostPath); nothing for anything
    // else. `packageFolder` chooses the folder inside. Every file of the package is read and
    // checked first, unless `forCopies`: an installation's copies then read the archive once,
    // comparing each check as they go (archiveDamage() names what they found). UsageError when
    // this host reads no archives or the archive has no such folder.
    // Names that say nothing of their encoding are read in the system's code page `codePage`.
    // `spoolFolder`, a folder of the game that the copies go to: entries that a compressed
    // archive unpacks on the way to another are kept there in temporary files, for the copies,
    // and `unpacking` is told meanwhile how many bytes of the archive of how many are read.
    virtual std::optional<ArchivedPackage> openArchive(const std::string& hostPath,
                                                       const std::optional<std::string>& packageFolder,
                                                       bool forCopies, unsigned codePage,
                                                       const std::optional<std::string>& spoolFolder,
                                                       const UnpackingReport& unpacking) = 0;
    // Once a read of the archive that openArchive opened found it damaged: the problem that
    // names the archive so (Windows-1252, one sentence); "" otherwise.
    virtual std::string archiveDamage() { return {}; }
    // Test seam: from now on every change files() makes to the disk is appended to the file at
    // `hostPath` (obrinex-script's trace); false where the host cannot record them.
    virtual bool traceTo(const std::string& hostPath) {
        (void)hostPath;
        return false;
    }
};

std::unique_ptr<Host> makeHost();
// The arguments after the program name, UTF-8.
std::vector<std::string> commandLineArguments(int argc, char** argv);
// Standard output takes UTF-8 (the Windows console is told so).
void prepareConsole();

struct Context {
    Host& host;
    std::ostream& out;
    std::ostream& err;
    // The archive the package argument named, once packageArgument has read it.
    std::optional<ArchivedPackage> archive;
    // The system's code page in which the package and the log's car names are read and written
    // (chooseCodePage).
    unsigned codePage = kWindows1252;
    // The game folders of the host's registry records, once looked for.
    std::optional<FinderResult> games;
};

// A command: its sub-command of the parser, and what runs it once parsed (the exit status).
struct Command {
    Command(CLI::App* command, std::function<int()> runs, std::function<bool()> jsonGiven = {},
            std::function<Json(const std::string& reason)> failure = {})
        : parser(command), run(std::move(runs)), json(std::move(jsonGiven)), failureJson(std::move(failure)) {
    }

    CLI::App* parser = nullptr;
    std::function<int()> run;
    // Whether --json was given, and the command's one JSON object for a run that stopped with
    // `reason` before it could print its own; a command without them prints no object then.
    std::function<bool()> json;
    std::function<Json(const std::string& reason)> failureJson;
};
// Adds a command's sub-command and options to the parser.
using AddCommand = Command (*)(CLI::App& app, Context& context);

// The commands in the order --help lists them.
const std::vector<AddCommand>& commandTable();
// The whole parser: the program's description, --help and --version, and every command of the
// table. The manual page and the shell completions are written from it too (obrinex-docs).
std::vector<Command> addProgram(CLI::App& app, Context& context);

Command addCarsCommand(CLI::App& app, Context& context);
Command addInspectCommand(CLI::App& app, Context& context);
Command addGamesCommand(CLI::App& app, Context& context);
Command addLogCommand(CLI::App& app, Context& context);
Command addInstallCommand(CLI::App& app, Context& context);
Command addRestoreCommand(CLI::App& app, Context& context);
Command addVerifyCommand(CLI::App& app, Context& context);
Command addListCommand(CLI::App& app, Context& context);

// The --json flag every command has.
void addJsonFlag(CLI::App& command, bool& json);
// --wait SECONDS of the commands that take the game folder's lock.
void addWaitOption(CLI::App& command, int& seconds);
// --quiet of the commands that print a line per step.
void addQuietFlag(CLI::App& command, bool& quiet);
// --trace FILE of the commands that write into the game folder, for the crash-state test: kept
// out of --help and the manual, as it is no option for players.
void addTraceOption(CLI::App& command, Context& context);

// The game folder's lock, taken for a command that changes it (exclusive) or reads its log and
// ledger (shared): waits up to `seconds` for another run, saying once on standard error that it
// waits and for whom. UsageError never; a lock not taken is for the command to report.
GameFolderLock lockGameFolder(Context& context, FileSystem& files, const std::string& game, LockKind kind,
                              int seconds);

// "waiting for process 12, which is changing this game folder (up to 60 seconds)"; another run
// when `holder` is empty.
std::string waitingText(const std::string& holder, int seconds);

// CLI11's message for a parse error, in the player's language.
std::string parseErrorText(const CLI::Error& error);
// The parser's own words (Usage, Options, ...) and --help in the player's language; for each
// command once added.
void translateParser(CLI::App& app);

// Why a lock was not taken (UTF-8), ending with `nothing` for a busy folder; nothing when it
// was taken.
std::optional<std::string> lockProblem(Context& context, const GameFolderLock& lock,
                                       const std::string& nothing = "");

// A path of the program as the player knows it (UTF-8).
std::string shownPath(Context& context, const std::string& programPath);
// A text of the program (Windows-1252) as UTF-8 with every quoted path in it shown as the
// player knows it.
std::string shownText(Context& context, const std::string& text);
// A problem of the package's report or of an archive (Windows-1252) in the player's language;
// a text it does not know stays as it is.
std::string translatedProblem(const std::string& text);
// Texts of the program as a JSON array, each as shownText gives it.
Json shownTexts(Context& context, const std::vector<std::string>& texts);

// Prints one JSON object and a line end.
void printJson(std::ostream& out, const Json& value);

// A path below the game or the package folder as JSON and the texts show it: "/" between
// names, UTF-8.
std::string relativeJsonPath(std::string relative);

// Inspect and DryRun read every file of an archived package through first; Install reads it
// once, in its copies.
enum class PackageUse { Inspect, DryRun, Install };

// The package given on the command line, read once.
struct PackageArgument {
    std::string folder; // the program's folder text of the package
    // readPackage's report, with the archive's own problems among the others.
    PackageReport report;
    // Those problems alone: damaged, several packages, a named file only there as a link.
    std::vector<std::string> archiveProblems;
};

// The package given on the command line (a folder, or an archive and `packageFolder` inside it)
// and its report. For an installation, an archive whose package cannot be installed for a
// reason of the archive's own stops here with PackageRefused, before anything is judged by the
// package's content or written.
// `gameFolder`: where an installation's copies go, which an archive's entries unpacked on the way
// to another wait in (Host::openArchive), `unpacking` told meanwhile how far.
PackageArgument packageArgument(Context& context, const std::string& hostPath,
                                const std::optional<std::string>& packageFolder, PackageUse use,
                                const std::optional<std::string>& gameFolder = std::nullopt,
                                const UnpackingReport& unpacking = {});
// Adds --package-folder PATH to a command.
void addPackageFolderOption(CLI::App& command, std::optional<std::string>& packageFolder);

// A car row given to --car: its number, or its catalogue text in any of the four languages.
// UsageError for a text that names no car row, with the rows whose text holds its words.
int carRowArgument(const std::string& given);
std::vector<int> carRowsArgument(const std::vector<std::string>& given);
// Adds --car ROW (repeatable) to a command.
CLI::Option* addCarOption(CLI::App& command, std::vector<std::string>& cars, const std::string& help);
// The check of --lang: one of the catalogue's languages.
CLI::Validator catalogueLanguageCheck();

// The game folder of a command: `--game DIR` when given, else the one existing folder that
// the host's registry records name. UsageError when there is none or more than one.
std::string gameFolderArgument(Context& context, const std::optional<std::string>& option);
// Adds --game DIR to a command.
void addGameOption(CLI::App& command, std::optional<std::string>& game);

// Sets context.codePage: `option` (--code-page) when given; else the code page of the Wine prefix
// the game folder lies in (`game` is --game, or the one folder the registry records name, as
// gameFolderArgument takes it; none for a command without a game folder); else the host's.
void chooseCodePage(Context& context, const std::optional<unsigned>& option,
                    const std::optional<std::string>* game);
// Adds --code-page N to a command.
void addCodePageOption(CLI::App& command, std::optional<unsigned>& codePage);

} // namespace obrinex::cli
