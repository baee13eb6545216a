// obrinex-win32-probe FOLDER [LINKS]: drives the Win32 registry and file system services against
// the game's registry record, a scratch folder and a folder of links, and prints each result on
// a line of its own
// for tests/wine/win32-platform.sh to compare. Other than printable ASCII, bytes are printed as
// \xHH (a file name cannot hold a backslash, so this reads back unambiguously).
#include "platform/win32/win32_executable.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_text.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

using namespace obrinex;

// Two lower-case hex digits per byte, high nibble first: 0xff gives "ff", and an empty string
// gives an empty result.
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Keeps bytes 0x20 to 0x7E and turns every other byte into \x plus two lower-case digits through
// hex, so a tab prints as "\x09" and 0xE9 as "\xe9". The result is always one line of printable
// ASCII.
std::string printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            out += "\\x" + hex(std::string(1, static_cast<char>(c)));
        }
    }
    return out;
}

// Writes one result per line to stdout; nothing is flushed here, because main flushes once before
// it returns.
void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
}

// The value's type and size are queried first so that the read asks for exactly that many bytes,
// then for one byte fewer to show what a short buffer gives. The full-access and missing-key opens
// run even when the read-only open fails, so their lines always appear.
void probeRegistry() {
    Win32Registry registry;
    const std::string keyPath = "Software\\Kelvarion\\Zarvo";
    auto key = registry.openLocalMachineKey(keyPath, RegistryAccess::Read);
    say(std::string("registry open ") + (key ? "1" : "0"));
    if (key) {
        auto info = key->queryValue("idir");
        if (info) {
            say("registry type " + std::to_string(info->type));
            say("registry size " + std::to_string(info->size));
            // Reads with the size the query reported; a 5-byte value prints as ten hex digits.
            auto data = key->readValue("idir", info->size);
            say("registry data " + (data ? hex(*data) : std::string("none")));
            // As the program reads it: in the system's code page, Windows-1252 under the test's locale.
            say("registry text " + (data ? printable(registry.textOfAnsiBytes(*data)) : std::string("none")));
            // A size of 0 or 1 would leave no byte to ask for, so the short read is only tried
            // when at least one byte remains.
            if (info->size > 1) {
                auto part = key->readValue("idir", info->size - 1);
                say("registry short-read " + (part ? hex(*part) : std::string("none")));
            }
        } else {
            say("registry value none");
        }
        say(std::string("registry missing-value ") + (key->queryValue("nothing") ? "found" : "none"));
    }
    // The handle opened with all access is only tested and then dropped; the line shows 1 only
    // when opening with write rights succeeds for this process.
    say(std::string("registry all-access ") +
        (registry.openLocalMachineKey(keyPath, RegistryAccess::AllAccess) ? "1" : "0"));
    say(std::string("registry missing-key ") +
        (registry.openLocalMachineKey("Software\\Kelvarion\\Nothing", RegistryAccess::Read) ? "found"
                                                                                            : "none"));
}

// Prints the count first, then each name under the same label, so the script can check both the
// number of names and the order the listing returned.
void sayList(const std::string& label, const std::vector<std::string>& names) {
    say(label + " " + std::to_string(names.size()));
    for (const auto& name : names) {
        say(label + " " + printable(name));
    }
}

// folder must end in a backslash, because every path below is folder plus a name; main ensures
// this. The steps depend on their order: sub must exist before the copies into it, and w.bin is
// rewritten to "second" between the two copies so that "copy over" shows whether an existing
// target is replaced.
void probeFiles(const std::string& folder) {
    Win32FileSystem files;
    auto yesNo = [](bool value) { return std::string(value ? "1" : "0"); };
    auto code = [](std::uint32_t value) { return std::to_string(value); };
    // content stays empty both when the read fails and when the file is empty, so the printed
    // error code is what tells the two apart.
    auto readLine = [&](const std::string& name) {
        std::string content;
        auto error = files.readFile(folder + name, content);
        say("read " + printable(name) + " " + code(error) + " " +
            (content.empty() ? "(empty)" : hex(content)));
    };

    say("folder is-file " + yesNo(files.fileExists(folder)) + " is-folder " +
        yesNo(files.directoryExists(folder)));

    say("mkdir sub " + code(files.createDirectory(folder + "sub")));
    // Creating the same folder a second time shows the code reported when it already exists.
    say("mkdir sub-again " + code(files.createDirectory(folder + "sub")));
    say("mkdir missing-parent " + code(files.createDirectory(folder + "missing\\sub")));
    say("sub is-file " + yesNo(files.fileExists(folder + "sub")) + " is-folder " +
        yesNo(files.directoryExists(folder + "sub")));

    // Seven bytes ("one", NUL, CR, LF, 0xFF), given with an explicit length so the NUL is kept.
    // The read right after prints 6f6e65000d0aff only if none of them was altered.
    say("write w.bin " + code(files.writeFile(folder + "w.bin", std::string("one\0\r\n\xff", 7))));
    // with-slash asks about "w.bin\", a file name followed by a separator.
    say("w.bin is-file " + yesNo(files.fileExists(folder + "w.bin")) + " is-folder " +
        yesNo(files.directoryExists(folder + "w.bin")) + " with-slash " +
        yesNo(files.fileExists(folder + "w.bin\\")));
    readLine("w.bin");

    // copyFile returns more than an error; only the error code is printed.
    say("copy new " + code(files.copyFile(folder + "w.bin", folder + "sub\\c.bin").error));
    readLine("sub\\c.bin");
    say("write w.bin " + code(files.writeFile(folder + "w.bin", "second")));
    say("copy over " + code(files.copyFile(folder + "w.bin", folder + "sub\\c.bin").error));
    readLine("sub\\c.bin");
    say("write empty " + code(files.writeFile(folder + "sub\\e.bin", "")));
    readLine("sub\\e.bin");
    say("write missing-folder " + code(files.writeFile(folder + "missing\\x.bin", "x")));
    say("copy missing-source " + code(files.copyFile(folder + "nothing.bin", folder + "sub\\d.bin").error));
    say("copy missing-folder " + code(files.copyFile(folder + "w.bin", folder + "missing\\d.bin").error));
    say("copy onto-folder " + code(files.copyFile(folder + "w.bin", folder + "sub").error));
    say("write onto-folder " + code(files.writeFile(folder + "sub", "x")));
    say("sub is-folder " + yesNo(files.directoryExists(folder + "sub")));
    std::string content;
    say("read folder " + code(files.readFile(folder + "sub", content)));
    say("read missing " + code(files.readFile(folder + "nothing.bin", content)));
    // The 7-byte path holds a NUL after "w.bin", so the code shows whether the path is refused or
    // cut at the NUL, which would read w.bin.
    say("read nul-path " + code(files.readFile(folder + std::string("w.bin\0x", 7), content)));

    // Copying a file onto itself must not lose its content.
    say("copy self " + code(files.copyFile(folder + "w.bin", folder + "w.bin").error));
    // Prints 7365636f6e64 if w.bin still holds "second".
    readLine("w.bin");

    // A file the probe hides itself, for a volume that keeps the attribute.
    files.writeFile(folder + "hidden.bin", "h");
    auto hiddenPath = toWide(folder + "hidden.bin");
    // GetFileAttributesW is only called when SetFileAttributesW succeeded, because && stops at the
    // first false.
    bool hidden = ::SetFileAttributesW(hiddenPath.c_str(), FILE_ATTRIBUTE_HIDDEN) &&
                  (::GetFileAttributesW(hiddenPath.c_str()) & FILE_ATTRIBUTE_HIDDEN) != 0;
    say("hidden.bin hidden " + yesNo(hidden) + " is-file " + yesNo(files.fileExists(folder + "hidden.bin")));

    // The listing is kept so each name can be read back and so it can be compared with the listing
    // of the folder without its trailing slash.
    const auto listed = files.listFiles(folder);
    sayList("files", listed);
    // Every listed name opens again, whatever letters it holds.
    std::size_t opened = 0;
    for (const auto& name : listed) {
        std::string ignored;
        // Only an error code of 0 counts as an open; each name is joined to folder exactly as the
        // listing gave it.
        opened += files.readFile(folder + name, ignored) == 0 ? 1 : 0;
    }
    say("files opened " + std::to_string(opened) + " of " + std::to_string(listed.size()));
    // main always appends the backslash, so this drops exactly that one character.
    auto withoutSlash = folder.substr(0, folder.size() - 1);
    say("list without-slash same " + yesNo(files.listFiles(withoutSlash) == files.listFiles(folder)));
    sayList("folders", files.listDirectories(folder));
    sayList("sub-files", files.listFiles(folder + "sub\\"));
    sayList("missing-files", files.listFiles(folder + "missing\\"));
}

// Gives each kind its word for the output; "?" answers any value the switch does not name, so
// every path returns.
const char* entryName(EntryType type) {
    switch (type) {
    case EntryType::Missing:
        return "missing";
    case EntryType::File:
        return "file";
    case EntryType::Folder:
        return "folder";
    case EntryType::Link:
        return "link";
    case EntryType::Other:
        return "other";
    }
    return "?";
}

// Links made on the host beside a package and a game folder (see win32-platform.sh): what the
// layer makes of them, the lock that must not write through one, and the flushes of folders.
void probeLinks(const std::string& folder) {
    Win32FileSystem files;
    auto code = [](std::uint32_t value) { return std::to_string(value); };
    for (const char* name : {"pkg", "pkg\\inside.txt", "pkg\\in-link.txt", "pkg\\out-link.txt", "pkg\\outdir",
                             "pkg\\missing", "game\\carchanger\\obrinex\\lock"}) {
        // Each path, joined to the links folder, is classified and printed with entryName's word.
        say(std::string("entry ") + name + " " + entryName(files.entryType(folder + name)));
    }
    for (const char* name :
         {"pkg\\inside.txt", "pkg\\in-link.txt", "pkg\\out-link.txt", "pkg\\outdir\\x.txt", "pkg\\missing"}) {
        say(std::string("inside ") + name + " " +
            (files.staysInside(folder + name, folder + "pkg\\") ? "1" : "0"));
    }
    auto lockLine = [&](const std::string& label, const std::string& path, LockKind kind, LockFileUse use) {
        LockAttempt attempt = files.tryLockFile(folder + path, kind, use);
        // A held lock prints "held"; otherwise the error code is printed in decimal. The attempt
        // lives only for one call of the lambda.
        say("lock " + label + " " + (attempt.lock ? std::string("held") : "error " + code(attempt.error)));
    };
    lockLine("through-link", "game\\carchanger\\obrinex\\lock", LockKind::Exclusive,
             LockFileUse::CreateMissing);
    lockLine("dangling-link", "fresh\\dangling", LockKind::Exclusive, LockFileUse::CreateMissing);
    // Reports whether nothing.txt exists after the lock attempt through fresh\dangling.
    say(std::string("dangling-target ") + (files.fileExists(folder + "nothing.txt") ? "made" : "none"));
    // Order matters: ExistingOnly runs before fresh\lock exists, CreateMissing then makes it, and
    // ExistingOnly runs again on the now existing file.
    lockLine("existing-only-missing", "fresh\\lock", LockKind::Exclusive, LockFileUse::ExistingOnly);
    lockLine("created", "fresh\\lock", LockKind::Exclusive, LockFileUse::CreateMissing);
    lockLine("existing-only", "fresh\\lock", LockKind::Exclusive, LockFileUse::ExistingOnly);
    // victim.txt is read after every lock attempt, so its text shows whether any lock wrote into
    // it. A failed read leaves the string empty, and nothing then follows "victim ".
    std::string victim;
    files.readFile(folder + "victim.txt", victim);
    say("victim " + printable(victim));

    say("flush write " + code(files.writeFile(folder + "fresh\\f.bin", "f")));
    say("flush move " + code(files.moveFile(folder + "fresh\\f.bin", folder + "fresh\\g.bin")));
    say("flush remove " + code(files.removeFile(folder + "fresh\\g.bin")));
    say("flush folders " + code(files.syncFolders({folder + "fresh\\", folder + "pkg"})));
    say("flush missing " + code(files.syncFolders({folder + "nowhere\\"})));
}

} // namespace

// Arguments are read as UTF-16 through CommandLineToArgvW. Entry 0 is the program itself, so argc
// is 2 with FOLDER and 3 with LINKS.
int main() {
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    // Exits with 2 on wrong usage, and also when CommandLineToArgvW fails.
    if (argv == nullptr || argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: obrinex-win32-probe FOLDER\\ [LINKS\\]\n");
        return 2;
    }
    auto folder = obrinex::fromWide(argv[1]);
    auto links = argc == 3 ? std::optional<std::string>(obrinex::fromWide(argv[2])) : std::nullopt;
    ::LocalFree(argv);
    if (folder.empty()) {
        std::fprintf(stderr, "obrinex-win32-probe: the folder must not be empty\n");
        return 2;
    }
    // Example: "C:\t" becomes "C:\t\", so "w.bin" joins as "C:\t\w.bin".
    if (folder.back() != '\\') {
        folder += '\\';
    }
    auto executable = obrinex::win32ExecutablePath();
    // Only the part after the last backslash is printed; with no backslash, npos + 1 wraps to 0
    // and the whole path is printed.
    say("executable " + printable(executable.substr(executable.find_last_of('\\') + 1)));
    probeRegistry();
    probeFiles(folder);
    // An empty LINKS argument skips the link probe, just as a missing one does.
    if (links && !links->empty()) {
        if (links->back() != '\\') {
            *links += '\\';
        }
        probeLinks(*links);
    }
    std::fflush(stdout);
    return 0;
}
