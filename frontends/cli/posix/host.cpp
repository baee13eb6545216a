// obrinex on Linux and other POSIX hosts: the host's files with every folder reachable as the
// drive Z:, as Wine reaches them, a package archive shown as a folder below its own path, and
// the game found in the Wine prefixes of $HOME.
#include "archive/archive_files.h"
#include "archive/archive_reader.h"
#include "frontends/cli/cli.h"
#include "frontends/cli/texts.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_host_view.h"
#include "platform/wine_registry.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

// AddressSanitizer reserves terabytes of shadow memory, which a limit of the data segment forbids.
#if defined(__SANITIZE_ADDRESS__)
#define OBRINEX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OBRINEX_ADDRESS_SANITIZER 1
#endif
#endif

namespace obrinex::cli {

namespace {

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// The first `count` names of a path with "/" between names.
std::string firstNames(const std::string& path, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < count && end != std::string::npos; ++i) {
        end = path.find('/', i == 0 ? 0 : end + 1);
    }
    return path.substr(0, end);
}

// A run that reads an archive needs a few MiB; no header of it, however large a block it claims,
// may make the process take more than this. An allocation beyond it fails inside libarchive,
// which names the archive damaged, where the system would otherwise run out of memory.
constexpr rlim_t kArchiveDataLimit = rlim_t{256} << 20;

void limitDataSegment() {
#ifndef OBRINEX_ADDRESS_SANITIZER
    rlimit limit{};
    if (::getrlimit(RLIMIT_DATA, &limit) == 0 &&
        (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kArchiveDataLimit)) {
        limit.rlim_cur = kArchiveDataLimit;
        ::setrlimit(RLIMIT_DATA, &limit);
    }
#endif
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
        // Every name is carried whatever it holds, so that any folder of the host can be named;
        // only a backslash in a name would be taken for a separator.
        std::string text = textOfHostName(absolute.lexically_normal().string());
        if (text.find('\\') != std::string::npos) {
            return std::nullopt;
        }
        std::replace(text.begin(), text.end(), '/', '\\');
        if (text.empty() || text.back() != '\\') {
            text += '\\';
        }
        return "Z:" + text;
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
        return shownHostName(*host);
    }

    std::string shownHostPath(const std::string& hostPath) override { return shownHostName(hostPath); }

    bool errorIsTerminal() override { return ::isatty(2) != 0; }

    unsigned localeCodePage() override {
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const auto value = environment(name);
            if (value && !value->empty()) {
                return ansiCodePageOfLocale(*value);
            }
        }
        return kWindows1252;
    }

    std::optional<unsigned> prefixCodePage(const std::string& hostPath) override {
        std::error_code error;
        std::filesystem::path folder = std::filesystem::absolute(hostPath, error).lexically_normal();
        if (error) {
            return std::nullopt;
        }
        // The nearest folder above it that holds a registry, as the finder knows a prefix.
        PosixHostView view;
        for (; !folder.empty(); folder = folder.parent_path()) {
            const std::string registry = (folder / "system.reg").string();
            if (view.isFile(registry)) {
                const HostFile file = view.readFile(registry, kMaxSystemRegBytes);
                const auto parsed = file.status == HostFile::Status::Read
                                        ? WineRegistryFile::parse(file.content)
                                        : std::nullopt;
                const unsigned codePage = parsed ? wineAnsiCodePage(*parsed) : 0;
                return codePage != 0 ? std::optional<unsigned>(codePage) : std::nullopt;
            }
            if (folder == folder.parent_path()) {
                break;
            }
        }
        return std::nullopt;
    }

    bool traceTo(const std::string& hostPath) override {
        auto trace = FileTrace::open(hostPath);
        if (!trace) {
            return false;
        }
        files_.setTrace(std::move(trace));
        return true;
    }

    std::optional<ArchivedPackage> openArchive(const std::string& hostPath,
                                               const std::optional<std::string>& packageFolder,
                                               bool forCopies, unsigned codePage,
                                               const std::optional<std::string>& spoolFolder,
                                               const UnpackingReport& unpacking) override {
        std::error_code error;
        const auto folderText = programFolder(hostPath);
        if (!std::filesystem::is_regular_file(hostPath, error) || !folderText) {
            return std::nullopt;
        }
        ArchivedPackage result;
        limitDataSegment();
        if (spoolFolder && files_.directoryExists(*spoolFolder)) {
            spool_ = std::make_unique<EntrySpool>(files_, *spoolFolder);
            spool_->reading = unpacking;
        }
        auto opened = ArchiveReader::open(hostPath, codePage, spool_.get());
        if (opened.kind) {
            result.kind = archiveKindName(*opened.kind);
        }
        // Named as the program names files, so that the message shows the player's own path.
        const std::string named = "\"" + folderText->substr(0, folderText->size() - 1) + "\"";
        if (!opened.reader) {
            result.problems.push_back(opened.kind
                                          ? "The archive " + named + " is damaged: " + opened.message + "."
                                          : "The file " + named +
                                                " is no archive that obrinex reads (ZIP, 7z, RAR, "
                                                "tar), or a damaged one: " +
                                                opened.message + ".");
            return result;
        }
        archive_ = std::move(opened.reader);

        std::string chosen;
        if (packageFolder) {
            // The option is the player's UTF-8; the archive's names are the program's texts.
            const EntryName name = normalizeEntryName(textOfHostName(*packageFolder));
            const std::string key = entryKey(name.path);
            const std::size_t depth =
                name.path.empty()
                    ? 0
                    : static_cast<std::size_t>(std::count(name.path.begin(), name.path.end(), '/')) + 1;
            std::optional<std::string> found;
            for (const ArchiveEntry& entry : archive_->entries()) {
                if (found || name.safety != NameSafety::Inside || refusalOf(entry)) {
                    continue;
                }
                // A ZIP's name may match as Windows-1252 only; the folder is then spelled as the
                // archive's names are read.
                for (const auto& reading :
                     {std::optional<std::string>(entry.name.path), entry.name.windows1252}) {
                    const std::string entryPath = reading ? entryKey(*reading) : std::string();
                    if (reading && (key.empty() || entryPath == key || entryPath.starts_with(key + "/"))) {
                        found = firstNames(entry.name.path, depth);
                        break;
                    }
                }
            }
            if (!found) {
                throw UsageError{tr("the archive {1} has no folder {2}", {hostPath, *packageFolder})};
            }
            chosen = *found;
        } else {
            std::vector<std::string> files;
            for (const ArchiveEntry& entry : archive_->entries()) {
                if (entry.kind == EntryKind::File && !refusalOf(entry)) {
                    files.push_back(entry.name.path);
                }
            }
            const PackageFolders found = findPackageFolders(files);
            if (found.folders.size() > 1) {
                std::string folders;
                for (const std::string& folder : found.folders) {
                    folders += (folders.empty() ? "" : ", ") + folder;
                }
                result.problems.push_back("The archive holds a setup.ini in several folders (" + folders +
                                          "); --package-folder PATH chooses the package.");
                return result;
            }
            chosen = found.folders.empty() ? "" : found.folders.front();
        }
        const std::string prefix = chosen.empty() ? "" : entryKey(chosen) + "/";
        // Every file of the package is read and checked before anything is judged by its content,
        // so that a damaged archive is named as damaged and never half installed.
        std::vector<const ArchiveEntry*> package;
        for (const ArchiveEntry& entry : archive_->entries()) {
            if (entry.kind == EntryKind::File && !refusalOf(entry) &&
                entryKey(entry.name.path).starts_with(prefix)) {
                package.push_back(&entry);
            }
        }
        named_ = named;
        if (!forCopies) {
            if (std::string damage = archive_->verify(package); !damage.empty()) {
                result.problems.push_back(damagedText(damage));
                return result;
            }
        }
        result.folder = cp1252ToUtf8(chosen);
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

    std::string archiveDamage() override {
        return archive_ && !archive_->damage().empty() ? damagedText(archive_->damage()) : std::string();
    }

  private:
    std::string damagedText(const std::string& damage) const {
        return "The archive " + named_ + " is damaged: " + damage + ".";
    }

    PosixFileSystem files_;
    std::string named_; // the archive's path as the program names files, quoted
    // Goes after the archive that keeps entries in it, and removes what it still holds.
    std::unique_ptr<EntrySpool> spool_;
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

Language hostLanguage() {
    return chooseLanguage(environment);
}

} // namespace obrinex::cli
