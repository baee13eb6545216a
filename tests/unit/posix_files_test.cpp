/*
 * Tests PosixFileSystem, which maps Windows-style drive paths onto host folders and answers with
 * Windows error codes, and tests PosixShell's open. The fixture maps drive C to drive_c under a
 * fresh temporary root. Its game folder's names differ in case from how the tests spell them, and
 * its color folder holds a hidden file, a subfolder and a non-ASCII name. faults() lets a test
 * refuse writes to given host paths or limit the bytes left, until clear() is called.
 */
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace obrinex {
namespace {

namespace fs = std::filesystem;

class PosixFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/obrinex-files-XXXXXX";
        root_ = ::mkdtemp(pattern);
        files_.mapDrive('C', root_ + "/drive_c");
        fs::create_directories(root_ + "/drive_c/Program Files/Zarvo/Models");
        write("drive_c/Program Files/Zarvo/Models/FordTCo00.4ds", "model");
        fs::create_directories(root_ + "/pkg/color/sub");
        write("pkg/color/b.bmp", "b");
        write("pkg/color/A.bmp", "a");
        write("pkg/color/.hidden", "h");
        // Its name holds a two-byte character on disk; listFiles returns it in the one-byte
        // spelling that the listing test expects.
        write("pkg/color/\xC3\xA4rger.bmp", "umlaut");
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& relative, const std::string& content) {
        std::ofstream(root_ + "/" + relative, std::ios::binary) << content;
    }
    std::string read(const std::string& relative) {
        std::ifstream in(root_ + "/" + relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string root_;
    PosixFileSystem files_;
};

TEST_F(PosixFilesTest, MapsDrivesSeparatorsAndLetterCase) {
    // Each existing folder and file is found in any letter case and takes its spelling on disk, so
    // models becomes Models and fordtco00 becomes FordTCo00.
    EXPECT_EQ(files_.hostPath("C:\\Program Files\\Zarvo\\models\\fordtco00.4ds"),
              root_ + "/drive_c/Program Files/Zarvo/Models/FordTCo00.4ds");
    EXPECT_EQ(files_.hostPath("c:/program files/zarvo/"), root_ + "/drive_c/Program Files/Zarvo/");
    // A name that does not exist keeps its spelling, so it can be created.
    EXPECT_EQ(files_.hostPath("C:\\Program Files\\zarvo\\new\\x"),
              root_ + "/drive_c/Program Files/Zarvo/new/x");
    EXPECT_EQ(files_.hostPath("D:\\x"), std::nullopt);
    EXPECT_EQ(files_.hostPath(root_ + "/PKG\\Color\\a.BMP"), root_ + "/pkg/color/A.bmp");
}

TEST_F(PosixFilesTest, ExistenceTestsTellFilesFromFolders) {
    const std::string game = "C:\\Program Files\\Zarvo\\";
    EXPECT_TRUE(files_.fileExists(game + "models\\FORDTCO00.4ds"));
    EXPECT_FALSE(files_.fileExists(game + "models"));
    EXPECT_FALSE(files_.fileExists(game + "models\\")); // an empty name is no file
    EXPECT_TRUE(files_.directoryExists(game + "models"));
    EXPECT_TRUE(files_.directoryExists(game + "models\\"));
    EXPECT_FALSE(files_.directoryExists(game + "models\\fordtco00.4ds"));
    EXPECT_TRUE(files_.directoryExists("C:\\"));
    EXPECT_FALSE(files_.directoryExists("D:\\"));
    EXPECT_FALSE(files_.fileExists("D:\\x"));
    EXPECT_FALSE(files_.directoryExists(""));
}

TEST_F(PosixFilesTest, ListsOrdinaryVisibleFilesSortedWithoutCase) {
    auto names = files_.listFiles(root_ + "/pkg/color");
    // Dot-files and folders are left out and the order ignores case, so A.bmp precedes b.bmp, and
    // the non-ASCII name comes last.
    EXPECT_EQ(names, (std::vector<std::string>{"A.bmp", "b.bmp", "\xE4rger.bmp"}));
    EXPECT_EQ(files_.listDirectories(root_ + "/pkg/color"), std::vector<std::string>{"sub"});
    EXPECT_TRUE(files_.listFiles(root_ + "/none").empty());
    EXPECT_TRUE(files_.listFiles("D:\\").empty());
}

TEST_F(PosixFilesTest, CreatesOneFolderWithWindowsCodes) {
    // 0 is success and 183 answers for any existing entry, folder or file. 3 is a missing parent,
    // an unmapped drive or an empty path. 5 is a host path listed in writeFails.
    EXPECT_EQ(files_.createDirectory("C:\\Games"), 0u);
    EXPECT_TRUE(fs::is_directory(root_ + "/drive_c/Games"));
    EXPECT_EQ(files_.createDirectory("C:\\Games"), 183u);
    EXPECT_EQ(files_.createDirectory("C:\\Program Files\\Zarvo\\models\\fordtco00.4ds"), 183u);
    EXPECT_EQ(files_.createDirectory("C:\\Missing\\Games"), 3u);
    EXPECT_EQ(files_.createDirectory("D:\\Games"), 3u);
    EXPECT_EQ(files_.createDirectory(""), 3u);
    // The fault entry differs from the request in the case of its first letter and has no trailing
    // separator, yet the request is refused.
    files_.faults().writeFails.push_back(root_ + "/drive_c/Locked");
    EXPECT_EQ(files_.createDirectory("C:\\locked\\"), 5u);
}

TEST_F(PosixFilesTest, CopiesReplaceWholeFilesOrNothing) {
    using Side = CopyResult::Side;
    const std::string target = "C:\\Program Files\\Zarvo\\models\\fordtco00.4ds";
    EXPECT_FALSE(files_.copyFile(root_ + "/pkg/color/A.bmp", target).failed());
    EXPECT_EQ(read("drive_c/Program Files/Zarvo/Models/FordTCo00.4ds"), "a");

    // Each failure names the side that failed, with the system's code.
    struct Case {
        std::string source, target;
        std::uint32_t error;
        Side side;
    };
    // A folder as source gives 5 on the source side. A target ending in a separator names no file
    // and gives 3. A target that is a folder gives 5.
    for (const Case& c : std::vector<Case>{
             {root_ + "/pkg/color/missing", target, 2, Side::Source},
             {root_ + "/pkg/color", target, 5, Side::Source},
             {root_ + "/pkg/color/A.bmp", "C:\\Program Files\\Zarvo\\models\\", 3, Side::Target},
             {root_ + "/pkg/color/A.bmp", "C:\\nowhere\\x", 3, Side::Target},
             {root_ + "/pkg/color/A.bmp", "C:\\Program Files\\Zarvo\\models", 5, Side::Target},
         }) {
        CopyResult result = files_.copyFile(c.source, c.target);
        EXPECT_EQ(result.error, c.error) << c.source << " -> " << c.target;
        EXPECT_EQ(result.side, c.side) << c.source << " -> " << c.target;
    }

    // A full disk part-way through a copy or a write leaves the old content whole, with no
    // stray file.
    write("pkg/big.bin", std::string(200000, 'x'));
    // 0, 3 and 70000 bytes left are each less than the 200000 to copy, and the 10-byte write is
    // tried before the fault is cleared. Afterwards the target still reads "a" and the folder
    // holds one entry, so no temporary remains.
    for (std::uint64_t left : {0u, 3u, 70000u}) {
        files_.faults().bytesLeft = left;
        EXPECT_EQ(files_.copyFile(root_ + "/pkg/big.bin", target).error, 112u) << left;
        EXPECT_EQ(files_.writeFile(target, "0123456789"), 112u);
        files_.faults().clear();
        EXPECT_EQ(read("drive_c/Program Files/Zarvo/Models/FordTCo00.4ds"), "a");
        EXPECT_EQ(std::distance(fs::directory_iterator(root_ + "/drive_c/Program Files/Zarvo/Models"), {}),
                  1);
    }

    // A refused write to the target reports the target side and leaves its old content in place.
    files_.faults().writeFails.push_back(root_ + "/drive_c/Program Files/Zarvo/Models/FordTCo00.4ds");
    CopyResult refused = files_.copyFile(root_ + "/pkg/color/b.bmp", target);
    EXPECT_EQ(refused.error, 5u);
    EXPECT_EQ(refused.side, Side::Target);
    EXPECT_EQ(read("drive_c/Program Files/Zarvo/Models/FordTCo00.4ds"), "a");
    files_.faults().clear();

    // Without the seam the kernel copies; a large file arrives whole.
    EXPECT_FALSE(files_.copyFile(root_ + "/pkg/big.bin", target).failed());
    EXPECT_EQ(read("drive_c/Program Files/Zarvo/Models/FordTCo00.4ds"), std::string(200000, 'x'));
}

// A crash test rebuilds the disk from the trace, so a copy must show every byte it wrote and
// each step that makes it durable, in the order they happened.
TEST_F(PosixFilesTest, ATraceRecordsEveryChangeOfACopyInOrder) {
    const std::string game = "C:\\Program Files\\Zarvo\\";
    const std::string models = root_ + "/drive_c/Program Files/Zarvo/Models/";
    // Only the first copy and the folder sync are traced; the second copy runs after
    // setTrace(nullptr), so the trace holds exactly six lines.
    files_.setTrace(FileTrace::open(root_ + "/trace"));
    ASSERT_FALSE(files_.copyFile(root_ + "/pkg/color/b.bmp", game + "models\\FordTCo00.4ds").failed());
    ASSERT_EQ(files_.syncFolders({game + "models"}), 0u);
    files_.setTrace(nullptr);
    ASSERT_FALSE(files_.copyFile(root_ + "/pkg/color/A.bmp", game + "models\\new.4ds").failed());

    std::istringstream lines(read("trace"));
    std::vector<std::string> ops;
    for (std::string line; std::getline(lines, line);) {
        ops.push_back(line);
    }
    ASSERT_EQ(ops.size(), 6u) << read("trace");
    // The temporary's name is not known in advance, so it is cut from the first line, from the
    // models folder up to the closing quote.
    const std::string temporary = ops[0].substr(ops[0].find(models), ops[0].rfind('"') - ops[0].find(models));
    EXPECT_EQ(ops[0], "{\"seq\":0,\"op\":\"create\",\"path\":\"" + temporary + "\"}");
    EXPECT_EQ(ops[1],
              "{\"seq\":1,\"op\":\"write\",\"path\":\"" + temporary + "\",\"offset\":0,\"data\":\"62\"}");
    // The write-back starts as soon as the copy is written; it promises nothing, the flush does.
    EXPECT_EQ(ops[2], "{\"seq\":2,\"op\":\"writeback\",\"path\":\"" + temporary + "\"}");
    EXPECT_EQ(ops[3], "{\"seq\":3,\"op\":\"flush\",\"path\":\"" + temporary + "\",\"call\":\"fdatasync\"}");
    // The rename onto the real name follows the flush of the temporary file; the folder flush from
    // syncFolders comes last, with no trailing slash on its path.
    EXPECT_EQ(ops[4], "{\"seq\":4,\"op\":\"rename\",\"from\":\"" + temporary + "\",\"to\":\"" + models +
                          "FordTCo00.4ds\"}");
    EXPECT_EQ(ops[5],
              "{\"seq\":5,\"op\":\"flushFolder\",\"path\":\"" + models.substr(0, models.size() - 1) + "\"}");
}

TEST_F(PosixFilesTest, StaleTemporariesOfEndedRunsAreRemoved) {
    // A run killed part-way leaves its temporary file; the next run removes it, but not one of
    // a process that still runs, nor a file of the player's that only looks alike.
    const std::string folder = "drive_c/Program Files/Zarvo/Models/";
    // A temporary's name is ~obx, a process id, a dash, a counter and .tmp. This one carries an id
    // the test expects no running process to have.
    write(folder + "~obx999999999-3.tmp", "left by a killed run");
    const std::string mine = "~obx" + std::to_string(::getpid()) + "-0.tmp";
    write(folder + mine, "in use");
    // Its counter is x instead of digits, and the file must survive.
    write(folder + "~obx12-x.tmp", "not ours");
    files_.removeTemporaries("C:\\Program Files\\Zarvo\\models\\");
    EXPECT_FALSE(fs::exists(root_ + "/" + folder + "~obx999999999-3.tmp"));
    EXPECT_TRUE(fs::exists(root_ + "/" + folder + mine));
    EXPECT_TRUE(fs::exists(root_ + "/" + folder + "~obx12-x.tmp"));
    EXPECT_TRUE(fs::exists(root_ + "/" + folder + "FordTCo00.4ds"));
}

TEST_F(PosixFilesTest, ShellOpenPassesTheTargetAsOneArgument) {
    // A stand-in xdg-open records its arguments; nothing in the target may reach a shell.
    fs::create_directories(root_ + "/bin");
    // The script writes each argument on its own line into a file named after itself, so one line
    // back means one argument.
    write("bin/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
    fs::permissions(root_ + "/bin/xdg-open", fs::perms::owner_all);
    std::string oldPath = std::getenv("PATH");
    ::setenv("PATH", (root_ + "/bin:" + oldPath).c_str(), 1);
    // The target holds a semicolon, quotes and a command substitution; if a shell ran any of it,
    // the marker file would appear.
    PosixShell().open("mailto:a@b.c; touch '" + root_ + "/pwned' $(id)");
    ::setenv("PATH", oldPath.c_str(), 1);
    // The args file may appear after open returns, so the test polls up to 100 times at 20 ms, two
    // seconds in all, then waits 50 ms more for the write to finish.
    for (int i = 0; i < 100 && !fs::exists(root_ + "/bin/xdg-open.args"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(read("bin/xdg-open.args"), "mailto:a@b.c; touch '" + root_ + "/pwned' $(id)\n");
    EXPECT_FALSE(fs::exists(root_ + "/pwned"));
}

TEST_F(PosixFilesTest, PlacesABatchOfFilesEachWithItsOwnResult) {
    const std::string game = "C:\\Program Files\\Zarvo\\";
    const std::string models = root_ + "/drive_c/Program Files/Zarvo/Models/";
    for (const std::string name : {"a", "b", "c", "kept-a", "kept-b", "locked"}) {
        write("drive_c/Program Files/Zarvo/Models/" + name, "old " + name);
    }
    write("drive_c/Program Files/Zarvo/Models/kept-a", "kept a");
    write("drive_c/Program Files/Zarvo/Models/kept-b", "kept b");
    // A name that only differs in case finds its file; a refused write and a missing source
    // fail alone.
    files_.faults().writeFails.push_back(models + "locked");
    // Each pair is a source and a target: the source moves onto the target, replacing it, and an
    // empty source removes the target. Results come back in pair order, and one failing pair does
    // not stop the others.
    const std::vector<std::uint32_t> errors = files_.placeFiles({
        {game + "models\\KEPT-A", game + "models\\a"},
        {"", game + "models\\b"},
        {game + "models\\kept-b", game + "models\\locked"},
        {game + "models\\none", game + "models\\c"},
        {"", game + "models\\none"},
    });
    // KEPT-A is found as kept-a and moved, giving 0, and b is removed, giving 0. locked is refused
    // with 5, leaving both of its files as they were. none is missing both as a source and as a
    // target to remove, giving 2 each.
    EXPECT_EQ(errors, (std::vector<std::uint32_t>{0, 0, 5, 2, 2}));
    EXPECT_EQ(read("drive_c/Program Files/Zarvo/Models/a"), "kept a");
    EXPECT_FALSE(fs::exists(models + "kept-a"));
    EXPECT_FALSE(fs::exists(models + "b"));
    EXPECT_EQ(read("drive_c/Program Files/Zarvo/Models/locked"), "old locked");
    EXPECT_EQ(read("drive_c/Program Files/Zarvo/Models/kept-b"), "kept b");
    EXPECT_EQ(read("drive_c/Program Files/Zarvo/Models/c"), "old c");

    // fingerprintFiles gives one entry per path, nullopt for a missing file. Each entry equals
    // fingerprintFile on the same file, whether that file is named by a Windows path or a host
    // path.
    const auto fingerprints =
        files_.fingerprintFiles({game + "models\\a", game + "models\\none", game + "models\\c"});
    EXPECT_EQ(fingerprints, (std::vector<std::optional<std::string>>{
                                files_.fingerprintFile(game + "models\\a"), std::nullopt,
                                files_.fingerprintFile(models + "c")}));
    EXPECT_TRUE(fingerprints[0] && fingerprints[2] && *fingerprints[0] != *fingerprints[2]);
}

} // namespace
} // namespace obrinex
