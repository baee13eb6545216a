/*
 * Tests how a game folder's car list file is read and how map lists are found. One test checks the
 * state, rows and message for a missing, whole, cut-off or foreign file. The other checks that map
 * lists are looked up by a row's ID text. The fixture makes a temporary folder and maps drive
 * letter z to "/", so the game folder is given to the code as a backslashed "Z:" path. Files are
 * written under it byte for byte.
 */
#include "carlog/car_list.h"
#include "carlog/replacement.h"
#include "platform/posix/posix_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace obrinex {
namespace {

namespace fs = std::filesystem;

class LogFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the pattern has to be a writable array rather
        // than a string literal.
        char pattern[] = "/tmp/obrinex-log-XXXXXX";
        root_ = ::mkdtemp(pattern);
        files_.mapDrive('z', "/");
        // With root /tmp/obrinex-log-ab12cd this gives "Z:/tmp/obrinex-log-ab12cd/game/", which
        // the next line turns into "Z:\tmp\obrinex-log-ab12cd\game\".
        game_ = "Z:" + root_ + "/game/";
        std::replace(game_.begin(), game_.end(), '/', '\\');
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& relative, const std::string& content) {
        const fs::path path = root_ + "/game/" + relative;
        fs::create_directories(path.parent_path());
        // Binary mode keeps "\r\n" and any damaged bytes exactly as given.
        std::ofstream(path, std::ios::binary) << content;
    }

    std::string root_;
    std::string game_;
    PosixFileSystem files_;
};

// What the wizard's start-up and `obrinex log` make of each car list file.
TEST_F(LogFileTest, ReadsTheRowsAsTheyStandWithTheWizardsMessage) {
    const std::vector<CarListRow> rows = {{"Racer", {"Bolt Ace Coupe (blau)", "1"}, 0},
                                          {"Old", {"Bolt Ace Coupe (braun)", "3"}, 2}};
    // The cases below reuse this encoding whole, cut short, or not at all.
    const std::string whole = encodeCarList(rows);
    struct Case {
        const char* what;
        std::optional<std::string> file;
        LogOnDisk::State state;
        std::size_t rows;
        std::optional<std::string> message;
    };
    const Case cases[] = {
        {"none", std::nullopt, LogOnDisk::State::Missing, 0, "File \"carlist.sav\" does not exist!"},
        {"whole", whole, LogOnDisk::State::Whole, 2, std::nullopt},
        {"cut in its second row", whole.substr(0, whole.size() - 3), LogOnDisk::State::Damaged, 1,
         "\"carlist.sav\" is damaged; only the rows before the damage were read!"},
        {"foreign", "XYZ damaged", LogOnDisk::State::NotALog, 0, "\"carlist.sav\" is not a ListView file!"},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty game folder so that a file written by an earlier case is
        // not read.
        fs::remove_all(root_ + "/game");
        if (c.file) {
            write("carchanger/cars/carlist.sav", *c.file);
        }
        const LogOnDisk log = readLogOnDisk(files_, game_);
        EXPECT_EQ(log.state, c.state) << c.what;
        // Expected rows are a prefix of the two: 0 gives none, 1 gives just "Racer", 2 gives both.
        EXPECT_EQ(log.rows, std::vector<CarListRow>(rows.begin(), rows.begin() + static_cast<long>(c.rows)))
            << c.what;
        EXPECT_EQ(carListMessage(log.state, carListPath(game_)), c.message) << c.what;
    }
}

TEST_F(LogFileTest, MapListsAreFoundByTheRowsNumber) {
    // IDs "1" and "01" name different files, so the lookup must use the ID's text as it stands
    // rather than its number.
    write("carchanger/cars/1.txt", "a.map\r\nb.map\r\n");
    write("carchanger/cars/01.txt", "c.map\r\n");
    write("carchanger/cars/1000.txt", "d.map\r\n");
    write("carchanger/cars/x.txt", "e.map\r\n");
    struct Case {
        const char* id;
        std::optional<std::vector<std::string>> maps;
    };
    const Case cases[] = {
        {"1", std::vector<std::string>{"a.map", "b.map"}},
        {"01", std::vector<std::string>{"c.map"}}, // the file the ID's text names
        {"3", std::nullopt},                       // the row has none
        {"1000", std::nullopt},                    // no row has four digits
        {"x", std::nullopt},
        {"", std::nullopt},
        {"..\\..\\1", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readMapList(files_, game_, c.id), c.maps) << c.id;
    }
}

} // namespace
} // namespace obrinex
