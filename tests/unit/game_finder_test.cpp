/*
 * Tests findGamesInWinePrefixes, which scans a home folder for Wine prefixes of plain Wine, Steam
 * Proton libraries, Lutris and Bottles, reads each prefix's system.reg for the folder the game
 * recorded, and maps that Windows path to a host folder through the prefix's dosdevices drive
 * links. The result holds one FoundGame per prefix plus warnings for files it skipped. Each test
 * builds a throwaway home of real files and symlinks under /tmp and compares the whole result,
 * order and warnings included.
 */
#include "games/game_finder.h"
#include "platform/posix/posix_host_view.h"
#include "text/cp1252.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace obrinex {
namespace {

namespace fs = std::filesystem;

// The system.reg of a prefix whose game recorded `folder`, as the game writes it.
std::string systemReg(const std::string& folder, bool win64) {
    // The value is written in the hex: form, one byte at a time including the terminating NUL,
    // with commas between bytes.
    std::string hex;
    for (char c : folder + '\0') {
        static const char digits[] = "0123456789abcdef";
        auto byte = static_cast<unsigned char>(c);
        // No comma goes before the first byte; each byte becomes its high and low nibble as
        // digits, so 'C' (0x43) gives 43.
        hex += std::string(hex.empty() ? "" : ",") + digits[byte >> 4] + digits[byte & 15];
    }
    std::string text = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n";
    if (win64) {
        // A decoy in the 64-bit view, where the 32-bit game never writes: it must not be read.
        text += "#arch=win64\n\n[Software\\\\Kelvarion\\\\Zarvo] "
                "1\n\"idir\"=hex:44,3a,5c,44,65,63,6f,79,5c,00\n\n";
        // In a 64-bit prefix the 32-bit game's key sits under Wow6432Node, which is where the
        // finder must read.
        text += "[Software\\\\Wow6432Node\\\\Kelvarion\\\\Zarvo] 1\n";
    } else {
        text += "#arch=win32\n\n[Software\\\\Kelvarion\\\\Zarvo] 1\n";
    }
    return text + "\"idir\"=hex:" + hex + "\n";
}

class GameFinderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/obrinex-finder-XXXXXX";
        root_ = ::mkdtemp(pattern);
        home_ = root_ + "/home";
        fs::create_directories(home_);
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& path, const std::string& content) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    // A prefix with one drive letter mapped as Wine maps it, by a link in dosdevices.
    void prefix(const std::string& path, const std::string& record, bool win64 = false, char drive = 'c',
                const std::string& driveFolder = "drive_c") {
        write(path + "/system.reg", systemReg(record, win64));
        fs::create_directories(path + "/" + driveFolder);
        fs::create_directories(path + "/dosdevices");
        // The link is relative, as in a real prefix, so the drive letter resolves to the drive
        // folder inside that prefix.
        fs::create_directory_symlink("../" + driveFolder,
                                     path + "/dosdevices/" + std::string(1, drive) + ":");
    }

    // Each call uses a fresh PosixHostView, so nothing carries over between finds.
    FinderResult find(std::optional<std::string> winePrefix = std::nullopt) {
        PosixHostView view;
        return findGamesInWinePrefixes(FinderInput{home_, std::move(winePrefix)}, view);
    }

    std::string root_;
    std::string home_;
};

using Row = std::tuple<std::string, std::string, std::optional<std::string>, bool>;

// Flattens the result to prefix, record, host folder and exists flag so a whole list compares in
// one assertion; a missing prefix shows as ?.
std::vector<Row> rows(const FinderResult& result) {
    std::vector<Row> out;
    for (const FoundGame& game : result.games) {
        out.emplace_back(game.prefix.value_or("?"), game.record, game.folder, game.exists);
    }
    return out;
}

TEST_F(GameFinderTest, FindsEveryKindOfPrefixOnceEachOrderedByPath) {
    // Plain Wine, also named by WINEPREFIX; the folder exists under another letter case.
    prefix(home_ + "/.wine", "C:\\Games\\Zarvo\\");
    // The record and the disk differ in letter case, so the finder must match path parts without
    // regard to case.
    fs::create_directories(home_ + "/.wine/drive_c/games/zarvo");
    // Proton in a second Steam library that only the root's library list names; ~/.steam/steam
    // is the usual link to the root.
    write(home_ + "/.local/share/Steam/steamapps/libraryfolders.vdf",
          "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + home_ +
              "/.local/share/Steam\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + root_ +
              "/library2\"\n\t}\n}\n");
    fs::create_directories(home_ + "/.steam");
    fs::create_directory_symlink(home_ + "/.local/share/Steam", home_ + "/.steam/steam");
    // A 64-bit prefix whose record is on drive D, mapped to drive_d; the recorded folder is not
    // created there.
    prefix(root_ + "/library2/steamapps/compatdata/4711/pfx", "D:\\Zarvo\\", true, 'd', "drive_d");
    // Lutris, with no drive for the record's letter.
    write(home_ + "/Games/zarvo/system.reg", systemReg("E:\\Zarvo\\", false));
    // A Flatpak Bottles bottle, also reached through the native Bottles folder.
    const std::string flatpak = home_ + "/.var/app/com.usebottles.bottles/data/bottles/bottles";
    prefix(flatpak + "/Gaming", "C:\\Zarvo\\");
    fs::create_directories(flatpak + "/Gaming/drive_c/Zarvo");
    fs::create_directories(home_ + "/.local/share/bottles");
    fs::create_directory_symlink(flatpak, home_ + "/.local/share/bottles/bottles");
    // Folders that are no prefix.
    fs::create_directories(home_ + "/Games/empty");
    // These hold no system.reg and must yield neither a game nor a warning.
    fs::create_directories(root_ + "/library2/steamapps/compatdata/0");

    // WINEPREFIX names ~/.wine, which the scan also reaches, yet it must be listed once.
    FinderResult result = find(home_ + "/.wine");

    // Entries come in prefix path order; the Bottles prefix is listed by its native path while its
    // folder is the canonical Flatpak one, the Lutris record's drive E has no link so its folder
    // is absent, and the Proton folder is given though it does not exist.
    EXPECT_EQ(rows(result),
              (std::vector<Row>{
                  {home_ + "/.local/share/bottles/bottles/Gaming", "C:\\Zarvo\\",
                   fs::canonical(flatpak).string() + "/Gaming/drive_c/Zarvo/", true},
                  {home_ + "/.wine", "C:\\Games\\Zarvo\\", home_ + "/.wine/drive_c/games/zarvo/", true},
                  {home_ + "/Games/zarvo", "E:\\Zarvo\\", std::nullopt, false},
                  {root_ + "/library2/steamapps/compatdata/4711/pfx", "D:\\Zarvo\\",
                   root_ + "/library2/steamapps/compatdata/4711/pfx/drive_d/Zarvo/", false},
              }));
    EXPECT_EQ(result.warnings, std::vector<std::string>{});
}

TEST_F(GameFinderTest, SkipsDamagedHugeAndForeignRegistriesWithAWarning) {
    prefix(home_ + "/.wine", "C:\\Games\\Zarvo\\");
    // Binary garbage, an empty file, a key cut mid-name and a string-typed value must each be
    // skipped with a warning while the good prefix is still found.
    write(home_ + "/Games/garbage/system.reg", std::string("\x7f"
                                                           "ELF\0\xff\xfe",
                                                           7));
    write(home_ + "/Games/empty/system.reg", "");
    write(home_ + "/Games/cut/system.reg", "WINE REGISTRY Version 2\n[Software\\\\Kelvarion\\\\Zar");
    write(home_ + "/Games/string/system.reg",
          "WINE REGISTRY Version 2\n[Software\\\\Kelvarion\\\\Zarvo] 1\n\"idir\"=\"C:\\\\Zarvo\\\\\"\n");
    write(home_ + "/Games/huge/system.reg", "WINE REGISTRY Version 2\n");
    // Grows the file one byte past kMaxSystemRegBytes, so it is refused by its size.
    fs::resize_file(home_ + "/Games/huge/system.reg", kMaxSystemRegBytes + 1);
    // A cut library list must produce a warning without ending the scan.
    write(home_ + "/.local/share/Steam/steamapps/libraryfolders.vdf", "\"libraryfolders\" { \"0\" {");

    FinderResult result = find();

    ASSERT_EQ(result.games.size(), 1u);
    EXPECT_EQ(result.games[0].prefix, home_ + "/.wine");
    // Warnings come in path order, and the value-type warning names the file the record came from.
    const std::vector<std::string> expected = {
        "skipped " + home_ +
            "/.local/share/Steam/steamapps/libraryfolders.vdf: not a Steam library list that can be read",
        "skipped " + home_ + "/Games/empty/system.reg: not a Wine registry file",
        "skipped " + home_ + "/Games/garbage/system.reg: not a Wine registry file",
        "skipped " + home_ + "/Games/huge/system.reg: larger than " + std::to_string(kMaxSystemRegBytes) +
            " bytes",
        "skipped the game's record in " + home_ + "/Games/string/system.reg: Invalid data type for 'idir'",
    };
    EXPECT_EQ(result.warnings, expected);
}

// A Czech player's home: Wine in "/home/jiří", a Steam library below it, and a game folder
// that the installer recorded in the code page 1250 of the prefix's locale.
TEST_F(GameFinderTest, FoldersWithLettersTheCodePageLacksAreFoundAsTheHostSpellsThem) {
    // The home path holds two letters outside ASCII, spelled in UTF-8.
    home_ = root_ + "/home/ji\xC5\x99\xC3\xAD";
    fs::create_directories(home_);
    // "C:\HRY\ZARVO-Ř\" in 1250 bytes (Ř is D8); the folder on the disk is in small letters.
    write(home_ + "/.wine/system.reg",
          "WINE REGISTRY Version 2\n\n[System\\\\CurrentControlSet\\\\Control\\\\Nls\\\\Codepage] 1\n"
          "\"ACP\"=\"1250\"\n\n[Software\\\\Kelvarion\\\\Zarvo] 1\n"
          "\"idir\"=hex:43,3a,5c,48,52,59,5c,5a,41,52,56,4f,2d,d8,5c,00\n");
    // The prefix's Nls Codepage key names 1250, so the record must be decoded with that code page;
    // the disk spells the folder in mixed case and in UTF-8, so matching must work across both.
    fs::create_directories(home_ + "/.wine/drive_c/Hry/Zarvo-\xC5\x99");
    fs::create_directories(home_ + "/.wine/dosdevices");
    fs::create_directory_symlink("../drive_c", home_ + "/.wine/dosdevices/c:");
    const std::string library = home_ + "/Hry/Steam Knihovna";
    write(home_ + "/.local/share/Steam/steamapps/libraryfolders.vdf",
          "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + library + "\"\n\t}\n}\n");
    // The Steam library lies under the non-ASCII home and has a space in its name, and it is
    // reached only through libraryfolders.vdf.
    prefix(library + "/steamapps/compatdata/4711/pfx", "C:\\Games\\Zarvo\\");
    fs::create_directories(library + "/steamapps/compatdata/4711/pfx/drive_c/Games/Zarvo");

    FinderResult result = find();

    // The record comes back converted to the host's spelling through textOfHostName, and the
    // folder is the disk's own spelling.
    EXPECT_EQ(rows(result), (std::vector<Row>{
                                {home_ + "/.wine", textOfHostName("C:\\HRY\\ZARVO-\xC5\x98\\"),
                                 home_ + "/.wine/drive_c/Hry/Zarvo-\xC5\x99/", true},
                                {library + "/steamapps/compatdata/4711/pfx", "C:\\Games\\Zarvo\\",
                                 library + "/steamapps/compatdata/4711/pfx/drive_c/Games/Zarvo/", true},
                            }));
    EXPECT_EQ(result.warnings, std::vector<std::string>{});
}

TEST_F(GameFinderTest, NoHomeAndNothingFound) {
    PosixHostView view;
    // An empty FinderInput has no home, and both calls still return an empty list instead of
    // failing.
    EXPECT_TRUE(findGamesInWinePrefixes(FinderInput{}, view).games.empty());
    EXPECT_TRUE(find().games.empty());
}

} // namespace
} // namespace obrinex
