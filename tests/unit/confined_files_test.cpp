/*
 * Checks ConfinedFileSystem, which wraps a host file system and admits Windows-style paths only
 * below two folders: a package folder that may be read and a game folder that may be read and
 * written. Each test builds a temporary tree, maps drive Z to the host root so Z: paths reach it,
 * and checks both the returned error codes and that nothing appeared outside the game folder.
 */
#include "install/confined_files.h"
#include "platform/posix/posix_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace obrinex {
namespace {

namespace fs = std::filesystem;

class ConfinedFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/obrinex-confined-XXXXXX";
        root_ = ::mkdtemp(pattern);
        // Drive Z maps to the host root, so a Z: path with backslashes can name any host file.
        files_.mapDrive('z', "/");
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& relative, const std::string& content) {
        const fs::path path = root_ + "/" + relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    // The folder text the command line hands the core for a host folder below the root.
    std::string folder(const std::string& relative) {
        std::string text = "Z:" + root_ + "/" + relative + "/";
        // The confined layer takes Windows paths, so slashes become backslashes; the trailing one
        // marks the text as a folder.
        std::replace(text.begin(), text.end(), '/', '\\');
        return text;
    }

    std::string root_;
    PosixFileSystem files_;
};

TEST_F(ConfinedFilesTest, ReadThePackageAndTheGameAndWriteOnlyTheGame) {
    write("pkg/setup.ini", "x");
    write("game/models/a.4ds", "x");
    write("other/b", "x");
    const std::string package = folder("pkg");
    const std::string game = folder("game");
    ConfinedFileSystem confined(files_, package, game);

    EXPECT_TRUE(confined.fileExists(package + "setup.ini"));
    // The game folder itself counts as inside, also when named without its trailing backslash.
    EXPECT_TRUE(confined.directoryExists(game.substr(0, game.size() - 1)));
    EXPECT_TRUE(confined.fileExists(game + "models\\a.4ds"));
    EXPECT_FALSE(confined.fileExists(folder("other") + "b"));
    // A .. step that climbs out of the game folder is refused even though the file it reaches
    // exists.
    EXPECT_FALSE(confined.fileExists(game + "..\\other\\b"));
    std::string content;
    // A read outside both folders reports 2, while the refused writes below report 5.
    EXPECT_EQ(confined.readFile(folder("other") + "b", content), 2u);

    EXPECT_EQ(confined.createDirectory(game + "maps"), 0u);
    EXPECT_EQ(confined.copyFile(package + "setup.ini", game + "maps\\s.ini").error, 0u);
    // The package folder is for reading only, so a write there is refused like a write outside.
    EXPECT_EQ(confined.writeFile(package + "new", "x"), 5u);
    EXPECT_EQ(confined.copyFile(game + "models\\a.4ds", folder("other") + "c").error, 5u);
    EXPECT_EQ(confined.createDirectory(game + "..\\escape"), 5u);
    // The host tree is checked directly, so a refusal that still wrote something would fail here.
    EXPECT_FALSE(fs::exists(root_ + "/pkg/new"));
    EXPECT_FALSE(fs::exists(root_ + "/other/c"));
    EXPECT_FALSE(fs::exists(root_ + "/escape"));
}

} // namespace
} // namespace obrinex
