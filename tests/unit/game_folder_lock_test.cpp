/*
 * Tests GameFolderLock, a lock over a game folder kept through a lock file at
 * carchanger/obrinex/lock inside it and taken through a PosixFileSystem. take is called with a
 * zero wait limit so each attempt is a single try, and results are judged by status, held(), error
 * text and by listing every entry under the temporary root before and after, so any file a lock
 * creates or alters shows up. Cases cover which kinds may create the lock file, missing game
 * folders, contention, symlinks where runs write and a hard-linked lock file.
 */
#include "ledger/game_folder_lock.h"
#include "platform/posix/posix_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace obrinex {
namespace {

namespace fs = std::filesystem;

class GameFolderLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/obrinex-lock-XXXXXX";
        root_ = ::mkdtemp(pattern);
        fs::create_directories(root_ + "/game/models");
        write("game/models/fordtco00.4ds", "stock");
        // precious.txt lies outside the game folder as a target for links and must keep its text
        // through every test.
        write("precious.txt", "the player's own");
        fs::create_directories(root_ + "/elsewhere");
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& relative, const std::string& content) {
        std::ofstream(root_ + "/" + relative, std::ios::binary) << content;
    }
    std::string read(const std::string& relative) {
        std::ifstream in(root_ + "/" + relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Every entry below the root, links as links.
    std::set<std::string> entries() {
        std::set<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
            // Paths are kept relative to the root so sets taken before and after compare directly.
            found.insert(fs::relative(entry.path(), root_).string());
        }
        return found;
    }
    GameFolderLock take(LockKind kind, LockFileUse use) {
        LockWaiting once;
        // A zero limit makes take try once and return instead of waiting for a busy lock.
        once.limit = std::chrono::milliseconds(0);
        return GameFolderLock::take(files_, game_, kind, once, use);
    }

    std::string root_;
    std::string game_;
    PosixFileSystem files_;
};

// One table row: lock kind, file use, whether the lock file exists first, and the expected status,
// held flag and whether the three lock file entries get created.
struct Taking {
    const char* name;
    LockKind kind;
    LockFileUse use;
    bool lockFileBefore;
    GameFolderLock::Status status;
    bool held;
    bool makesLockFile;
};

class LockTaking : public GameFolderLockTest, public ::testing::WithParamInterface<Taking> {};

// Only an exclusive lock that may create its file makes anything; the others use a lock file
// that is there, or find the folder free and leave it as it was.
TEST_P(LockTaking, CreatesOnlyWhatItMayAndHoldsWhatItSays) {
    const Taking& taking = GetParam();
    game_ = root_ + "/game/";
    if (taking.lockFileBefore) {
        fs::create_directories(root_ + "/game/carchanger/obrinex");
        write("game/carchanger/obrinex/lock", "");
    }
    const std::set<std::string> before = entries();
    {
        const GameFolderLock lock = take(taking.kind, taking.use);
        EXPECT_EQ(lock.status(), taking.status) << lock.error();
        EXPECT_EQ(lock.held(), taking.held);
    }
    std::set<std::string> made;
    for (const std::string& entry : entries()) {
        if (before.count(entry) == 0) {
            made.insert(entry);
        }
    }
    const std::set<std::string> lockFile = {"game/carchanger", "game/carchanger/obrinex",
                                            "game/carchanger/obrinex/lock"};
    EXPECT_EQ(made, taking.makesLockFile ? lockFile : std::set<std::string>());
    if (taking.lockFileBefore || taking.makesLockFile) {
        EXPECT_EQ(read("game/carchanger/obrinex/lock"), "") << "a folder at rest holds an empty lock file";
    }
}

// Without a lock file, a shared lock and an exclusive lock limited to existing files both report
// Free, and only the shared one counts as held; CreateMissing makes the file and holds it; with
// the file present both kinds hold.
INSTANTIATE_TEST_SUITE_P(
    GameFolderLock, LockTaking,
    ::testing::Values(Taking{"SharedWithout", LockKind::Shared, LockFileUse::ExistingOnly, false,
                             GameFolderLock::Status::Free, true, false},
                      Taking{"ExclusiveExistingWithout", LockKind::Exclusive, LockFileUse::ExistingOnly,
                             false, GameFolderLock::Status::Free, false, false},
                      Taking{"ExclusiveCreating", LockKind::Exclusive, LockFileUse::CreateMissing, false,
                             GameFolderLock::Status::Held, true, true},
                      Taking{"SharedWith", LockKind::Shared, LockFileUse::ExistingOnly, true,
                             GameFolderLock::Status::Held, true, false},
                      Taking{"ExclusiveExistingWith", LockKind::Exclusive, LockFileUse::ExistingOnly, true,
                             GameFolderLock::Status::Held, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameFolderLockTest, NothingIsMadeWithoutAnExistingGameFolder) {
    const std::set<std::string> before = entries();
    // Moves into the root so that a file made relative to the working folder for an empty game
    // folder would show in entries().
    const std::string cwd = fs::current_path();
    fs::current_path(root_);
    for (const std::string& game : {std::string(), root_ + "/missing/"}) {
        game_ = game;
        const GameFolderLock exclusive = take(LockKind::Exclusive, LockFileUse::CreateMissing);
        // Both the empty and the missing folder make an exclusive creating lock fail with a
        // path-not-found message, while a shared lock finds nothing to lock and reports Free.
        EXPECT_EQ(exclusive.status(), GameFolderLock::Status::Failed) << "game folder \"" << game << "\"";
        EXPECT_NE(exclusive.error().find("cannot find the path"), std::string::npos) << exclusive.error();
        const GameFolderLock shared = take(LockKind::Shared, LockFileUse::ExistingOnly);
        EXPECT_EQ(shared.status(), GameFolderLock::Status::Free);
    }
    fs::current_path(cwd);
    EXPECT_EQ(entries(), before) << "nothing beside the game folder, nor in the working folder";
}

TEST_F(GameFolderLockTest, AHeldLockIsBusyForEveryOtherWriter) {
    game_ = root_ + "/game/";
    const GameFolderLock first = take(LockKind::Exclusive, LockFileUse::CreateMissing);
    ASSERT_EQ(first.status(), GameFolderLock::Status::Held);
    // While the first exclusive lock lives, every other attempt, shared ones included, reports
    // Busy.
    EXPECT_EQ(take(LockKind::Exclusive, LockFileUse::ExistingOnly).status(), GameFolderLock::Status::Busy);
    EXPECT_EQ(take(LockKind::Exclusive, LockFileUse::CreateMissing).status(), GameFolderLock::Status::Busy);
    EXPECT_EQ(take(LockKind::Shared, LockFileUse::ExistingOnly).status(), GameFolderLock::Status::Busy);
}

// A link where runs write their own files is refused by every writer, which then writes
// nothing, neither where the link leads nor beside it; readers read on.
TEST_F(GameFolderLockTest, ALinkWhereRunsWriteIsRefusedAndLeftAsItLeads) {
    game_ = root_ + "/game/";
    // Links placed at the lock file, pointing at an existing and at an absent file, at the folders
    // above it, and at folders beside it, each tried in turn.
    const struct {
        std::string at;
        std::string target;
    } links[] = {
        {"carchanger/obrinex/lock", root_ + "/precious.txt"},
        {"carchanger/obrinex/lock", root_ + "/elsewhere/made.txt"},
        {"carchanger/obrinex", root_ + "/elsewhere"},
        {"carchanger/obrinex/store", root_ + "/elsewhere"},
        {"carchanger/cars", root_ + "/elsewhere"},
        {"carchanger", root_ + "/elsewhere"},
    };
    for (const auto& link : links) {
        // Each case starts from a fresh carchanger folder.
        fs::remove_all(root_ + "/game/carchanger");
        fs::create_directories(fs::path(root_ + "/game/" + link.at).parent_path());
        fs::create_symlink(link.target, root_ + "/game/" + link.at);
        std::string named = link.at;
        // The error names the part below the game folder with backslashes, so the expected text is
        // built the same way.
        std::replace(named.begin(), named.end(), '/', '\\');
        const std::set<std::string> before = entries();
        for (LockFileUse use : {LockFileUse::CreateMissing, LockFileUse::ExistingOnly}) {
            const GameFolderLock lock = take(LockKind::Exclusive, use);
            EXPECT_EQ(lock.status(), GameFolderLock::Status::Failed) << link.at;
            EXPECT_NE(lock.error().find("\"" + root_ + "/game/" + named + "\". It is a link"),
                      std::string::npos)
                << lock.error();
        }
        // A shared reader still gets its lock despite the link.
        EXPECT_TRUE(take(LockKind::Shared, LockFileUse::ExistingOnly).held()) << link.at;
        EXPECT_EQ(entries(), before) << link.at;
        EXPECT_EQ(read("precious.txt"), "the player's own");
    }
}

TEST_F(GameFolderLockTest, ALockFileWithAnotherNameElsewhereIsNeverEmptied) {
    game_ = root_ + "/game/";
    fs::create_directories(root_ + "/game/carchanger/obrinex");
    // The hard link makes the lock file a second name of precious.txt, so emptying it would wipe
    // the player's file.
    fs::create_hard_link(root_ + "/precious.txt", root_ + "/game/carchanger/obrinex/lock");
    const GameFolderLock lock = take(LockKind::Exclusive, LockFileUse::CreateMissing);
    EXPECT_EQ(lock.status(), GameFolderLock::Status::Failed);
    EXPECT_NE(lock.error().find("another name elsewhere"), std::string::npos) << lock.error();
    EXPECT_EQ(read("precious.txt"), "the player's own");
    // Readers lock beside it without writing.
    EXPECT_EQ(take(LockKind::Shared, LockFileUse::ExistingOnly).status(), GameFolderLock::Status::Held);
    EXPECT_EQ(read("precious.txt"), "the player's own");
}

} // namespace
} // namespace obrinex
