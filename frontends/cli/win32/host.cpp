// obrinex.exe on Windows: the Win32 file system, the game's record in the registry, and the
// command line and console in Unicode.
#include "base/errors.h"
#include "frontends/cli/cli.h"
#include "frontends/cli/texts.h"
#include "games/game_record.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_text.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdlib>

namespace obrinex::cli {

namespace {

// Two calls: the first, with no buffer, returns the UTF-16 length, and the second fills the
// string. The length is passed explicitly, so no terminator is counted.
std::wstring wideFromUtf8(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string utf8FromWide(const wchar_t* text) {
    // With -1 the size includes the terminating zero, so 1 means an empty text and 0 a failure;
    // both give an empty string.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    // Drops the terminator that the conversion wrote into the string.
    utf8.pop_back();
    return utf8;
}

// A program text as the command line's UTF-8, as the player would type it.
std::string hostOfText(const std::string& text) {
    // A program text goes through toWide to UTF-16 and then to UTF-8, the same form
    // commandLineArguments produces.
    return utf8FromWide(toWide(text).c_str());
}

class Win32Host : public Host {
  public:
    FileSystem& files() override { return files_; }

    // Reads at most one game, from the registry record. The record keeps the program-text path,
    // folder its UTF-8 form, and exists whether that folder is there. A record that raises
    // AppError becomes a warning instead of a game.
    FinderResult findGames() override {
        FinderResult result;
        try {
            if (auto record = readGameFolderRecord(registry_)) {
                FoundGame game;
                game.record = *record;
                game.folder = hostOfText(*record);
                game.exists = files_.directoryExists(*record);
                result.games.push_back(std::move(game));
            }
        } catch (const AppError& error) {
            result.warnings.push_back(
                tr("the game's registry record cannot be used: {1}", {cp1252ToUtf8(error.text())}));
        }
        return result;
    }

    std::optional<std::string> programFolder(const std::string& hostPath) override {
        const std::wstring wide = wideFromUtf8(hostPath);
        // The first call returns the buffer size including the terminator; the second returns the
        // length without it, so resize trims the terminator.
        const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
        if (size == 0) {
            return std::nullopt;
        }
        std::wstring full(size, L'\0');
        const DWORD written = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
        full.resize(written);
        std::string text = fromWide(full);
        if (text.empty()) {
            return std::nullopt;
        }
        // The folder is returned ending in a separator, so names can be appended to it directly.
        if (text.back() != '\\' && text.back() != '/') {
            text += '\\';
        }
        return text;
    }

    std::string shownPath(const std::string& programPath) override { return cp1252ToUtf8(programPath); }

    // The finder's folders are host paths; on Windows those are UTF-8 (hostOfText).
    std::string shownHostPath(const std::string& hostPath) override { return hostPath; }

    unsigned localeCodePage() override { return systemAnsiCodePage(); }

    // GetConsoleMode succeeds only on a console handle, so when standard error goes to a file or
    // pipe this gives false and Progress draws nothing.
    bool errorIsTerminal() override {
        DWORD mode = 0;
        return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
    }

    std::optional<ArchivedPackage> openArchive(const std::string& hostPath, const std::optional<std::string>&,
                                               bool, unsigned, const std::optional<std::string>&,
                                               const UnpackingReport&) override {
        // An existing file is refused with a usage error; a folder, or a path that does not exist,
        // gives no archive.
        const DWORD attributes = ::GetFileAttributesW(wideFromUtf8(hostPath).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            // libarchive is not linked into the Windows builds, which stay free of libraries.
            throw UsageError{
                tr("{1} is a file: packages in archives need the Linux build of obrinex; unpack it "
                   "and give its folder",
                   {hostPath})};
        }
        return std::nullopt;
    }

  private:
    Win32FileSystem files_;
    Win32Registry registry_;
};

} // namespace

std::unique_ptr<Host> makeHost() {
    return std::make_unique<Win32Host>();
}

std::vector<std::string> commandLineArguments(int, char**) {
    // argc and argv are not used; arguments are read from the wide command line as full Unicode.
    // Entry 0, the program itself, is skipped.
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> out;
    for (int i = 1; arguments != nullptr && i < count; ++i) {
        out.push_back(utf8FromWide(arguments[i]));
    }
    ::LocalFree(arguments);
    return out;
}

void prepareConsole() {
    // The code page belongs to the console, which outlives the program: it is given back at exit.
    static const UINT original = ::GetConsoleOutputCP();
    // The code page is read once, before the first change, so the value given back at exit is the
    // console's own. 0 is taken to mean there is none to give back, and the restore is registered
    // only after the switch to UTF-8 succeeded.
    if (original != 0 && ::SetConsoleOutputCP(CP_UTF8)) {
        std::atexit([] { ::SetConsoleOutputCP(original); });
    }
}

Language hostLanguage() {
    // The user's interface language, as the window's own programs speak it.
    switch (PRIMARYLANGID(::GetUserDefaultUILanguage())) {
    // PRIMARYLANGID drops the sublanguage, so every regional variant of German, Czech or French
    // matches.
    case LANG_GERMAN:
        return Language::German;
    case LANG_CZECH:
        return Language::Czech;
    case LANG_FRENCH:
        return Language::French;
    default:
        return Language::English;
    }
}

} // namespace obrinex::cli
