/*
 * Gathers Wine prefixes from WINEPREFIX and fixed routes under the home folder, then reads each
 * prefix's system.reg and looks up the game's folder record in it. All host access goes through
 * HostView. Prefixes and libraries are keyed by resolved identity, so two routes to one folder
 * count once; damaged or oversized files become warning lines.
 */
#include "games/game_finder.h"

#include "base/errors.h"
#include "games/game_record.h"
#include "games/vdf.h"
#include "platform/wine_registry.h"
#include "text/cp1252.h"

#include <algorithm>
#include <memory>
#include <set>

namespace obrinex {

namespace {

// A libraryfolders.vdf of this size is a damaged file, not a list of folders.
constexpr std::uint64_t kMaxLibraryListBytes = 16 * 1024 * 1024;

// Adds a slash only when needed: join("/home/a", ".wine") and join("/home/a/", ".wine") both give
// "/home/a/.wine", and an empty folder gives the name alone.
std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

// Collects prefixes once each, by the folder they are, whichever route reached them.
class PrefixList {
  public:
    explicit PrefixList(HostView& host) : host_(host) {}

    // A folder is a prefix only when it holds system.reg; the first path to reach it is kept, and
    // later routes to the same identity add nothing.
    void offer(const std::string& folder) {
        if (!host_.isFile(join(folder, "system.reg"))) {
            return;
        }
        if (seen_.insert(host_.identity(folder)).second) {
            prefixes_.push_back(folder);
        }
    }

    // Every sub-folder of `parent` (plus `below` inside it) that is a prefix.
    void offerEach(const std::string& parent, const std::string& below = "") {
        // An unlistable parent yields no names and so nothing; with below set, compatdata/4000 is
        // offered as compatdata/4000/pfx.
        for (const std::string& name : host_.folderNames(parent)) {
            const std::string folder = join(parent, name);
            offer(below.empty() ? folder : join(folder, below));
        }
    }

    // Sorted by byte order of the path, so the result no longer reflects the order of the routes.
    std::vector<std::string> sorted() {
        std::sort(prefixes_.begin(), prefixes_.end());
        return prefixes_;
    }

  private:
    HostView& host_;
    std::set<std::string> seen_;
    std::vector<std::string> prefixes_;
};

std::vector<std::string> steamLibraries(const std::string& home, HostView& host,
                                        std::vector<std::string>& warnings) {
    const std::string roots[] = {join(home, ".local/share/Steam"), join(home, ".steam/steam"),
                                 join(home, ".var/app/com.valvesoftware.Steam/.local/share/Steam")};
    std::vector<std::string> libraries;
    std::set<std::string> seen;
    auto add = [&](const std::string& folder) {
        if (host.isFolder(folder) && seen.insert(host.identity(folder)).second) {
            libraries.push_back(folder);
        }
    };
    for (const std::string& root : roots) {
        // Each existing root is itself a library, whether or not a list follows.
        add(root);
        const std::string listPath = join(root, "steamapps/libraryfolders.vdf");
        HostFile list = host.readFile(listPath, kMaxLibraryListBytes);
        // A missing list is normal and gives no warning; a list too large, unreadable or not
        // parsed gives one.
        if (list.status == HostFile::Status::Missing) {
            continue;
        }
        auto folders =
            list.status == HostFile::Status::Read ? steamLibraryFolders(list.content) : std::nullopt;
        if (!folders) {
            warnings.push_back("skipped " + listPath + ": not a Steam library list that can be read");
            continue;
        }
        for (const std::string& folder : *folders) {
            if (!folder.empty()) {
                add(folder);
            }
        }
    }
    return libraries;
}

// The default covers a Read file whose parse failed as well as any other status.
std::string skipReason(HostFile::Status status, std::uint64_t limit) {
    switch (status) {
    case HostFile::Status::TooLarge:
        return "larger than " + std::to_string(limit) + " bytes";
    case HostFile::Status::Unreadable:
        return "cannot be read";
    default:
        return "not a Wine registry file";
    }
}

} // namespace

std::vector<std::string> findWinePrefixes(const FinderInput& input, HostView& host,
                                          std::vector<std::string>& warnings) {
    PrefixList prefixes(host);
    if (input.winePrefix && !input.winePrefix->empty()) {
        prefixes.offer(*input.winePrefix);
    }
    if (input.home && !input.home->empty()) {
        const std::string& home = *input.home;
        prefixes.offer(join(home, ".wine"));
        for (const std::string& library : steamLibraries(home, host, warnings)) {
            // Proton keeps each game's prefix in a pfx folder under that game's compatdata folder.
            prefixes.offerEach(join(library, "steamapps/compatdata"), "pfx");
        }
        prefixes.offerEach(join(home, "Games"));
        prefixes.offerEach(join(home, ".local/share/bottles/bottles"));
        prefixes.offerEach(join(home, ".var/app/com.usebottles.bottles/data/bottles/bottles"));
    }
    return prefixes.sorted();
}

FinderResult findGamesInWinePrefixes(const FinderInput& input, HostView& host) {
    FinderResult result;
    for (const std::string& prefix : findWinePrefixes(input, host, result.warnings)) {
        const std::string registryPath = join(prefix, "system.reg");
        HostFile file = host.readFile(registryPath, input.maxSystemRegBytes);
        std::optional<WineRegistryFile> parsed;
        if (file.status == HostFile::Status::Read) {
            parsed = WineRegistryFile::parse(file.content);
        }
        if (!parsed) {
            result.warnings.push_back("skipped " + registryPath + ": " +
                                      skipReason(file.status, input.maxSystemRegBytes));
            continue;
        }
        // The code page is read before the parsed file is moved into the shared registry below,
        // which leaves parsed moved-from.
        const unsigned codePage = wineAnsiCodePage(*parsed);
        WineFileRegistry registry(std::make_shared<const WineRegistryFile>(std::move(*parsed)));
        std::optional<std::string> record;
        try {
            record = readGameFolderRecord(registry);
        } catch (const AppError& error) {
            result.warnings.push_back("skipped the game's record in " + registryPath + ": " +
                                      cp1252ToUtf8(error.text()));
            continue;
        }
        // A prefix without the record is no game and no warning.
        if (!record) {
            continue;
        }
        FoundGame game;
        game.record = *record;
        game.prefix = prefix;
        game.codePage = codePage;
        // folderInPrefix gives nothing when the drive is not mapped, and exists then stays false.
        game.folder = host.folderInPrefix(prefix, *record);
        game.exists = game.folder && host.isFolder(*game.folder);
        result.games.push_back(std::move(game));
    }
    return result;
}

} // namespace obrinex
