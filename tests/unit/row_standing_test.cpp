/*
 * Checks rowStandings, which turns a ledger of installation layers and a reader of the game
 * folder's current fingerprints into one standing per row. Each standing gives the row's top
 * installation, its file count, how many files were changed or are missing, and which other cars'
 * installations now hold them. It also checks that ledgerTime output reads back through
 * parseLedgerTime, and that ListView marks follow the rows they were set on. The folder reader is
 * a lambda from a game path to an optional fingerprint, with no value for a missing file.
 */
#include "base/paths.h"
#include "ledger/row_standing.h"
#include "platform/fingerprint.h"
#include "ui/controls.h"
#include "ui/layout.h"

#include <gtest/gtest.h>

#include <map>

namespace obrinex {
namespace {

// Fingerprints of three different texts, so equal names mean equal bytes and different names mean
// different bytes.
const std::string A = fingerprintOf("a"), B = fingerprintOf("b"), O = fingerprintOf("o");

struct Expected {
    int row;
    std::uint64_t installation;
    std::string car;
    std::size_t files, changed, missing;
};

// Racer over rows 4 and 5, then Speedy over row 5 only; both write the shared third model.
Ledger twoInstallations() {
    Ledger ledger;
    ledger.installations = {{1, "Racer", "2026-12-13T04:05:06Z"}, {2, "Speedy", std::nullopt}};
    // Each layer gives the installation, the rows it went over, the fingerprint it wrote, a second
    // fingerprint, and the game path. The two spellings of the third model differ only in letter
    // case and count as one file per row, so row 5 counts three files, not four.
    ledger.layers = {{1, {4}, A, O, "models\\fordtco03.4ds"},   {1, {5}, A, O, "models\\fordtco04.4ds"},
                     {1, {4, 5}, A, O, "models\\fordTrun.4ds"}, {1, {4, 5}, A, kNoContent, "maps\\racer.bmp"},
                     {2, {5}, B, A, "models\\fordtco04.4ds"},   {2, {5}, B, A, "MODELS\\FORDTRUN.4ds"}};
    return ledger;
}

// A file of a row that an installation over other rows wrote other bytes into is the other
// car's now: counted, with that car named once; the same bytes leave it the row's.
TEST(RowStanding, FilesThatAnotherCarHoldsNowNameThatCar) {
    Ledger ledger = twoInstallations();
    // Manta writes A into the map, the same bytes Racer wrote there. It writes B into the third
    // model, which differs from Racer's A but matches Speedy's B.
    ledger.installations.push_back({3, "Manta", std::nullopt});
    ledger.layers.push_back({3, {12}, A, A, "maps\\racer.bmp"});
    ledger.layers.push_back({3, {12}, B, B, "models\\fordTrun.4ds"});
    // Every file reads as A, yet row 4's third model still counts as taken, so only the layers'
    // bytes decide it.
    const auto standings =
        rowStandings(ledger, [](const std::string&) { return std::optional<std::string>(A); });
    // Standings come back ordered by row: 4, 5, 12.
    ASSERT_EQ(standings.size(), 3u);
    // Row 4 (Racer): its third model (A) is Manta's B now; its map got the same bytes again.
    EXPECT_EQ(standings[0].row, 4);
    EXPECT_EQ(standings[0].taken, 1u);
    ASSERT_EQ(standings[0].takenBy.size(), 1u);
    EXPECT_EQ(standings[0].takenBy[0].car, "Manta");
    // Row 5 (Speedy) wrote B into the third model itself: the same bytes, still its own.
    EXPECT_EQ(standings[1].row, 5);
    EXPECT_EQ(standings[1].taken, 0u);
    // Row 12 (Manta) holds what it wrote.
    EXPECT_EQ(standings[2].row, 12);
    EXPECT_EQ(standings[2].taken, 0u);
    EXPECT_TRUE(standings[2].takenBy.empty());
}

TEST(RowStanding, EachRowWithItsTopInstallationAndHowItsFilesStand) {
    const struct {
        const char* what;
        std::map<std::string, std::string> folder; // path -> content; absent: missing
        std::vector<Expected> rows;
    } cases[] = {
        {"every file as Obrinex last wrote it",
         {{"models\\fordtco03.4ds", A},
          {"models\\fordtco04.4ds", B},
          {"models\\fordTrun.4ds", B},
          {"maps\\racer.bmp", A}},
         {{4, 1, "Racer", 3, 0, 0}, {5, 2, "Speedy", 3, 0, 0}}},
        // The shared model is measured against what the later installation wrote over it.
        {"the shared model as the first installation wrote it: changed, for both rows",
         {{"models\\fordtco03.4ds", A},
          {"models\\fordtco04.4ds", B},
          {"models\\fordTrun.4ds", A},
          {"maps\\racer.bmp", A}},
         {{4, 1, "Racer", 3, 1, 0}, {5, 2, "Speedy", 3, 1, 0}}},
        {"a model of row 4 changed, the map gone",
         {{"models\\fordtco03.4ds", O}, {"models\\fordtco04.4ds", B}, {"models\\fordTrun.4ds", B}},
         {{4, 1, "Racer", 3, 1, 1}, {5, 2, "Speedy", 3, 0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto standings = rowStandings(twoInstallations(), [&](const std::string& path) {
            for (const auto& [name, content] : c.folder) {
                if (pathKey(name) == pathKey(path)) {
                    return std::optional<std::string>(content);
                }
            }
            // A path absent from the case's folder reads as no value, which the standing counts as
            // missing.
            return std::optional<std::string>();
        });
        ASSERT_EQ(standings.size(), c.rows.size());
        for (std::size_t i = 0; i < standings.size(); ++i) {
            const RowStanding& got = standings[i];
            const Expected& want = c.rows[i];
            EXPECT_EQ(got.row, want.row);
            EXPECT_EQ(got.installation.id, want.installation);
            EXPECT_EQ(got.installation.car, want.car);
            EXPECT_EQ(got.files, want.files) << "row " << want.row;
            EXPECT_EQ(got.changed, want.changed) << "row " << want.row;
            EXPECT_EQ(got.missing, want.missing) << "row " << want.row;
        }
    }
    const auto standings = rowStandings(twoInstallations(), [](const std::string&) { return A; });
    EXPECT_EQ(standings[0].installation.time, "2026-12-13T04:05:06Z");
    EXPECT_EQ(standings[1].installation.time, std::nullopt);
}

// Installation 7 has layers but no entry among the installations, its copy was cut off, and the
// reader finds no file at all.
TEST(RowStanding, ACutOffCopyIsNeitherChangedNorMissingAndAnUnlistedInstallationHasNoName) {
    Ledger ledger;
    ledger.installations = {{1, "Racer", std::nullopt}};
    ledger.layers = {{1, {5}, A, O, "models\\fordtco04.4ds"},
                     {7, {5, 6}, kPendingContent, A, "models\\fordtco04.4ds"}};
    const auto standings =
        rowStandings(ledger, [](const std::string&) { return std::optional<std::string>(); });
    ASSERT_EQ(standings.size(), 2u);
    EXPECT_EQ(standings[0].row, 5);
    // For row 5, installation 7 is on top, not Racer's 1.
    EXPECT_EQ(standings[0].installation.id, 7u);
    EXPECT_EQ(standings[0].installation.car, "");
    EXPECT_EQ(standings[0].files, 1u);
    // The cut-off copy still counts as the row's file, but its absence from the folder makes it
    // neither changed nor missing.
    EXPECT_EQ(standings[0].changed + standings[0].missing, 0u);
    EXPECT_EQ(standings[1].row, 6);

    EXPECT_TRUE(rowStandings(Ledger{}, [](const std::string&) { return A; }).empty());
}

TEST(RowStanding, LedgerTimesReadBackToTheMomentTheyName) {
    using namespace std::chrono;
    // Three moments round-trip: the clock's epoch, a plain time, and the last second of a leap
    // day.
    for (const auto moment :
         {system_clock::time_point{}, system_clock::time_point{sys_days{2026y / 12 / 13} + 4h + 5min + 6s},
          system_clock::time_point{sys_days{2024y / 2 / 29} + 23h + 59min + 59s}}) {
        EXPECT_EQ(parseLedgerTime(ledgerTime(moment)), moment) << ledgerTime(moment);
    }
    // Each text is refused for one reason: it is empty, has a space instead of T, names a day
    // February lacks, uses hour 24, or holds no date.
    for (const char* bad :
         {"", "2026-12-13 04:05:06Z", "2026-02-30T00:00:00Z", "2026-12-13T24:00:00Z", "yesterday"}) {
        EXPECT_EQ(parseLedgerTime(bad), std::nullopt) << bad;
    }
}

TEST(ListViewMarks, MarksFollowTheRowsTheyWereMadeOn) {
    const ControlSpec listView{"ListView1",
                           ControlKind::ListView,
                           FormId::Form4,
                           kNoPage,
                           0,
                           0,
                           10,
                           10,
                           kDefaultFont,
                           "",
                           true,
                           true,
                           false,
                           0,
                           StyleReportView | StyleMultiSelect};
    ListView view(listView);
    view.setRows({{"a", {}, 0}, {"b", {}, 0}, {"c", {}, 0}});
    view.setMarked(2, true);
    view.setMarked(0, true);
    // Rows are indexed from 0, and marks on 3 and -1, outside the three rows, change nothing.
    view.setMarked(3, true);
    view.setMarked(-1, true);
    // markedRows lists rows in ascending order, not in the order they were marked.
    EXPECT_EQ(view.markedRows(), (std::vector<int>{0, 2}));
    view.setMarked(0, false);
    EXPECT_EQ(view.markedRows(), (std::vector<int>{2}));
    // Rows read again are other rows: none of them is marked.
    view.setRows({{"a", {}, 0}, {"b", {}, 0}, {"c", {}, 0}});
    EXPECT_TRUE(view.markedRows().empty());
    view.setMarked(2, true);
    view.setRows({{"a", {}, 0}});
    EXPECT_FALSE(view.marked(2));
    EXPECT_TRUE(view.markedRows().empty());
}

} // namespace
} // namespace obrinex
