// obrinex on Linux and other POSIX hosts: the host's files with every folder reachable as the
// drive Z:, as Wine reaches them, a package archive shown as a folder below its own path, and
// the game found in the Wine prefixes of $HOME.
#include "archive/archive_files.h"
#include "archive/archive_reader.h"
#include "frontends/cli/cli.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_host_view.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace obrinex::cli {

namespace {

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

class PosixHost : public Host {
  public:
    PosixHost() { files_.mapDrive('z', "/"); }

    FileSystem& files() override {
        return archiveFiles_ ? static_cast<FileSystem&>(*archiveFiles_) : static_cast<FileSystem&>(files_);
    }

    FinderResult findGames() override {
        FinderInput input;
        input.home = environment("HOME");
        input.winePrefix = environment("WINEPREFIX");
        PosixHostView view;
        return findGamesInWinePrefixes(input, view);
    }

    std::optional<std::string> programFolder(const std::string& hostPath) override {
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(hostPath, error);
        if (error) {
            return std::nullopt;
        }
        auto text = utf8ToCp1252(absolute.lexically_normal().string());
        if (!text || text->find('\\') != std::string::npos) {
            return std::nullopt;
        }
        std::replace(text->begin(), text->end(), '/', '\\');
        if (text->back() != '\\') {
            *text += '\\';
        }
        return "Z:" + *text;
    }

    std::string shownPath(const std::string& programPath) override {
        auto host = files_.hostPath(programPath);
        if (!host) {
            return cp1252ToUtf8(programPath);
        }
        // A folder keeps its closing separator, as the player wrote it.
        if (!programPath.empty() && (programPath.back() == '\\' || programPath.back() == '/') &&
            (host->empty() || host->back() != '/')) {
            *host += '/';
        }
        return *host;
    }

    bool errorIsTerminal() override { return ::isatty(2) != 0; }

    bool traceTo(const std::string& hostPath) override {
        auto trace = FileTrace::open(hostPath);
        if (!trace) {
            return false;
        }
        files_.setTrace(std::move(trace));
        return true;
    }

    std::optional<ArchivedPackage> openArchive(const std::string& hostPath,
                                               const std::optional<std::string>& packageFolder) override {
        std::error_code error;
        const auto folderText = programFolder(hostPath);
        if (!std::filesystem::is_regular_file(hostPath, error) || !folderText) {
            return std::nullopt;
        }
        ArchivedPackage result;
        auto opened = ArchiveReader::open(hostPath);
        if (opened.kind) {
            result.kind = archiveKindName(*opened.kind);
        }
        if (!opened.reader) {
            const std::string message = utf8ToCp1252(opened.message).value_or("unreadable");
            // Named as the program names files, so that the message shows the player's own path.
            const std::string named = "\"" + folderText->substr(0, folderText->size() - 1) + "\"";
            result.problems.push_back(opened.kind ? "The archive " + named + " is damaged: " + message + "."
                                                  : "The file " + named +
                                                        " is no archive that obrinex reads (ZIP, 7z, RAR, "
                                                        "tar), or a damaged one: " +
                                                        message + ".");
            return result;
        }
        archive_ = std::move(opened.reader);

        std::string chosen;
        if (packageFolder) {
            auto text = utf8ToCp1252(*packageFolder);
            const EntryName name = normalizeEntryName(text.value_or(""));
            const std::string key = entryKey(name.path);
            const bool found = text && name.safety == NameSafety::Inside &&
                               std::any_of(archive_->entries().begin(), archive_->entries().end(),
                                           [&](const ArchiveEntry& entry) {
                                               const std::string entryPath = entryKey(entry.name.path);
                                               return !refusalOf(entry) && (key.empty() || entryPath == key ||
                                                                            entryPath.starts_with(key + "/"));
                                           });
            if (!found) {
                throw UsageError{"the archive " + hostPath + " has no folder " + *packageFolder};
            }
            chosen = name.path;
        } else {
            std::vector<std::string> files;
            for (const ArchiveEntry& entry : archive_->entries()) {
                if (entry.kind == EntryKind::File && !refusalOf(entry)) {
                    files.push_back(entry.name.path);
                }
            }
            const PackageFolders found = findPackageFolders(files);
            if (found.folders.size() > 1) {
                std::string named;
                for (const std::string& folder : found.folders) {
                    named += (named.empty() ? "" : ", ") + folder;
                }
                result.problems.push_back("The archive holds a setup.ini in several folders (" + named +
                                          "); --package-folder PATH chooses the package.");
                return result;
            }
            chosen = found.folders.empty() ? "" : found.folders.front();
        }
        result.folder = cp1252ToUtf8(chosen);
        const std::string prefix = chosen.empty() ? "" : entryKey(chosen) + "/";
        for (const ArchiveEntry& entry : archive_->entries()) {
            auto reason = refusalOf(entry);
            if (reason && entryKey(entry.name.path).starts_with(prefix)) {
                std::string relative = entry.name.path.substr(prefix.size());
                std::replace(relative.begin(), relative.end(), '/', '\\');
                result.refused.emplace_back(relative, *reason);
            }
        }
        archiveFiles_ = std::make_unique<ArchiveFileSystem>(files_, *archive_, *folderText, chosen);
        return result;
    }

  private:
    PosixFileSystem files_;
    std::unique_ptr<ArchiveReader> archive_;
    std::unique_ptr<ArchiveFileSystem> archiveFiles_;
};

} // namespace

std::unique_ptr<Host> makeHost() {
    return std::make_unique<PosixHost>();
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

void prepareConsole() {}

} // namespace obrinex::cli
