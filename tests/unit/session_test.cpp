#include "carlog/car_list.h"
#include "platform/posix/posix_files.h"
#include "session/replacement_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace obrinex {
namespace {

namespace fs = std::filesystem;

class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/obrinex-session-XXXXXX";
        root_ = ::mkdtemp(pattern);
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
        std::replace(text.begin(), text.end(), '/', '\\');
        return text;
    }
    std::vector<std::string> tree() {
        std::vector<std::string> paths;
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
            paths.push_back(entry.path().string());
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    std::string root_;
    PosixFileSystem files_;
};

TEST_F(SessionTest, LogRowsWithTheirMapListsAndTheWizardsMessageForADamagedFile) {
    const std::vector<CarListRow> rows = {{"Racer", {"Bolt Ace Coupe (blau)", "1"}, 0},
                                          {"Old", {"Bolt Ace Coupe (braun)", "3"}, 2}};
    write("game/carchanger/cars/carlist.sav", encodeCarList(rows));
    write("game/carchanger/cars/1.txt", "a.map\r\nb.map\r\n");
    ReplacementLog log = readReplacementLog(files_, folder("game"));
    ASSERT_EQ(log.rows.size(), 2u);
    EXPECT_EQ(log.rows[0].car, "Racer");
    EXPECT_EQ(log.rows[0].replaced, "Bolt Ace Coupe (blau)");
    EXPECT_EQ(log.rows[0].id, "1");
    EXPECT_EQ(log.rows[0].maps, std::vector<std::string>({"a.map", "b.map"}));
    EXPECT_EQ(log.rows[1].imageIndex, 2);
    EXPECT_EQ(log.rows[1].maps, std::nullopt);
    EXPECT_TRUE(log.failures.empty());

    EXPECT_TRUE(readReplacementLog(files_, folder("nowhere")).rows.empty());
    EXPECT_TRUE(readReplacementLog(files_, folder("nowhere")).failures.empty());

    write("game/carchanger/cars/carlist.sav", "XYZ damaged");
    log = readReplacementLog(files_, folder("game"));
    EXPECT_TRUE(log.rows.empty());
    EXPECT_EQ(log.failures, std::vector<std::string>{"\"carlist.sav\" is not a ListView file!"});
}

} // namespace
} // namespace obrinex
