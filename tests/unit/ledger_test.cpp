#include "install/install_journal.h"
#include "install/plan.h"
#include "install/run_plan.h"
#include "ledger/ledger.h"
#include "ledger/ledger_folder.h"
#include "ledger/restoration.h"
#include "platform/fingerprint.h"
#include "platform/posix/posix_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <map>
#include <random>

namespace obrinex {
namespace {

namespace fs = std::filesystem;

const std::string A = fingerprintOf("a"), B = fingerprintOf("b"), C = fingerprintOf("c"),
                  O = fingerprintOf("o");

TEST(Ledger, TextRoundTripAndRefusals) {
    Ledger ledger;
    ledger.installations = {{1, "Racer", std::nullopt}, {2, "Bolt Ace Coupé \xFC", std::nullopt}};
    ledger.layers = {{1, {5, 6}, A, O, "models\\fordtco04.4ds"},
                     {2, {5}, kPendingContent, kNoContent, "maps\\a b.bmp"}};
    auto back = decodeLedger(encodeLedger(ledger));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->layers, ledger.layers);
    EXPECT_EQ(back->installations.size(), 2u);
    EXPECT_EQ(back->installations[1].car, ledger.installations[1].car);

    for (const std::string& bad : std::vector<std::string>{
             "", "obrinex ledger 2\n", "obrinex ledger 1\nlayer 1 5 " + A + " none x\n",
             "obrinex ledger 1\ninstallation 1 R\nlayer 1 6,5 " + A + " none x\n",
             "obrinex ledger 1\ninstallation 1 R\nlayer 1 5 xyz none x\n",
             "obrinex ledger 1\ninstallation 1 R\ninstallation 1 S\n", "obrinex ledger 1\nmore\n"}) {
        std::string problem;
        EXPECT_FALSE(decodeLedger(bad, &problem)) << bad;
        EXPECT_FALSE(problem.empty()) << bad;
    }
}

TEST(Ledger, TimesAreUtcToTheSecond) {
    using namespace std::chrono;
    const struct {
        system_clock::time_point moment;
        const char* text;
    } cases[] = {
        {system_clock::time_point{}, "1970-01-01T00:00:00Z"},
        {sys_days{2026y / 12 / 13} + 4h + 5min + 6s + 999ms, "2026-12-13T04:05:06Z"},
        {sys_days{2024y / 2 / 29} + 23h + 59min + 59s, "2024-02-29T23:59:59Z"},
        {sys_days{1969y / 12 / 31} + 23h + 59min + 59s + 500ms, "1969-12-31T23:59:59Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ledgerTime(c.moment), c.text);
        EXPECT_TRUE(isLedgerTime(c.text)) << c.text;
    }
    for (const char* bad : {"", "2026-12-13T04:05:06", "2026-12-13 04:05:06Z", "2026-02-29T00:00:00Z",
                            "2026-13-01T00:00:00Z", "2026-12-00T00:00:00Z", "2026-12-13T24:00:00Z",
                            "2026-12-13T04:60:00Z", "2026-12-13T04:05:06+01:00", "2026-12-13T04:05:0xZ"}) {
        EXPECT_FALSE(isLedgerTime(bad)) << bad;
    }
}

TEST(Ledger, TimesRoundTripAndLedgersWithoutThemRead) {
    Ledger ledger;
    ledger.installations = {{1, "Racer", "2026-12-13T04:05:06Z"}, {2, "Bolt", std::nullopt}};
    ledger.layers = {{1, {5}, A, O, "models\\fordtco04.4ds"}, {2, {6}, B, kNoContent, "maps\\a.bmp"}};
    const std::string text = encodeLedger(ledger);
    auto back = decodeLedger(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->installations, ledger.installations);
    EXPECT_EQ(back->layers, ledger.layers);
    // Readers from before the time record skip comments and refuse any other record they do
    // not know: the time must reach them as a comment.
    std::size_t timeLines = 0;
    for (std::size_t start = 0; start < text.size(); start = text.find('\n', start) + 1) {
        const std::string line = text.substr(start, text.find('\n', start) - start);
        if (line.find("2026-12-13T04:05:06Z") != std::string::npos) {
            ++timeLines;
            EXPECT_EQ(line[0], '#') << line;
        }
    }
    EXPECT_EQ(timeLines, 1u);

    // A ledger written before times were recorded; and time records that name no installation
    // listed before them, or no time, which are comments like any other.
    const std::string older = "obrinex ledger 1\r\n# installation ID CAR\r\ninstallation 1 Racer\r\n"
                              "#time 2 2026-12-13T04:05:06Z\r\ninstallation 2 Bolt\r\n#time 1 noon\r\n"
                              "#time x 2026-12-13T04:05:06Z\r\nlayer 1 5 " +
                              A + " " + O + " models\\fordtco04.4ds\r\nlayer 2 6 " + B +
                              " none maps\\a.bmp\r\n";
    auto old = decodeLedger(older);
    ASSERT_TRUE(old);
    ASSERT_EQ(old->installations.size(), 2u);
    EXPECT_EQ(old->installations[0].time, std::nullopt);
    EXPECT_EQ(old->installations[1].time, std::nullopt);
    EXPECT_EQ(old->layers, ledger.layers);
}

// The folder as a map from path to content; absent paths are missing files.
struct Folder {
    std::map<std::string, std::string> files;
    CurrentContent current() const {
        return [this](const std::string& path) -> std::optional<std::string> {
            auto found = files.find(path);
            return found == files.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
    }
};

TEST(Ledger, RestoreTakesRowsOutInAnyOrder) {
    // Installation 1 (A) over rows 5 and 6 with a shared map; installation 2 (B) over row 5.
    Ledger ledger;
    ledger.installations = {{1, "A", std::nullopt}, {2, "B", std::nullopt}};
    ledger.layers = {{1, {5}, A, O, "models\\m5.4ds"},
                     {1, {5, 6}, A, kNoContent, "maps\\shared.bmp"},
                     {1, {6}, A, O, "models\\m6.4ds"},
                     {2, {5}, B, A, "models\\m5.4ds"},
                     {2, {5}, B, A, "maps\\shared.bmp"}};
    Folder now{{{"models\\m5.4ds", B}, {"maps\\shared.bmp", B}, {"models\\m6.4ds", A}}};

    // Row 5 out: its model goes back to the stock file; the map, still used by row 6, goes back
    // to what installation 1 wrote.
    RestorePlan five = planRestore(ledger, {5}, now.current(), false);
    ASSERT_TRUE(five.refused.empty());
    ASSERT_EQ(five.steps.size(), 2u);
    EXPECT_EQ(five.steps[0].path, "models\\m5.4ds");
    EXPECT_EQ(five.steps[0].content, O);
    EXPECT_EQ(five.steps[1].path, "maps\\shared.bmp");
    EXPECT_EQ(five.steps[1].content, A);
    EXPECT_EQ(five.after.layers.size(), 2u);
    EXPECT_EQ(five.after.installations.size(), 1u);

    // Row 6 then: the map had no file before, so it is removed.
    Folder later{{{"models\\m5.4ds", O}, {"maps\\shared.bmp", A}, {"models\\m6.4ds", A}}};
    RestorePlan six = planRestore(five.after, {6}, later.current(), false);
    ASSERT_EQ(six.steps.size(), 2u);
    EXPECT_EQ(six.steps[0].action, RestoreStep::Action::Remove);
    EXPECT_EQ(six.steps[1].content, O);
    EXPECT_TRUE(six.after.layers.empty());
    EXPECT_TRUE(six.after.neededContents().empty());

    // Row 6 first: the shared map stays B (installation 2 is on top), the stock m6 comes back,
    // and installation 1's map layer now carries the stock state (no file) down for row 5.
    RestorePlan first = planRestore(ledger, {6}, now.current(), false);
    ASSERT_EQ(first.steps.size(), 1u);
    EXPECT_EQ(first.steps[0].path, "models\\m6.4ds");
    RestorePlan then = planRestore(first.after, {5}, now.current(), false);
    ASSERT_EQ(then.steps.size(), 2u);
    EXPECT_EQ(then.steps[0].content, O);
    EXPECT_EQ(then.steps[1].action, RestoreStep::Action::Remove);
}

TEST(Ledger, FilesChangedByHandAreRefusedUnlessForced) {
    Ledger ledger;
    ledger.installations = {{1, "A", std::nullopt}};
    ledger.layers = {{1, {5}, A, O, "models\\m5.4ds"}, {1, {5}, A, kNoContent, "maps\\a.bmp"}};
    Folder now{{{"models\\m5.4ds", C}, {"maps\\a.bmp", A}}};

    RestorePlan plan = planRestore(ledger, {5}, now.current(), false);
    ASSERT_EQ(plan.refused.size(), 1u);
    EXPECT_EQ(plan.refused[0].path, "models\\m5.4ds");
    ASSERT_EQ(plan.steps.size(), 1u);
    EXPECT_EQ(plan.steps[0].path, "maps\\a.bmp");
    // The refused file keeps its layer, so that a later forced restore still finds it.
    ASSERT_EQ(plan.after.layers.size(), 1u);
    EXPECT_EQ(plan.after.layers[0].path, "models\\m5.4ds");
    EXPECT_EQ(plan.after.neededContents(), std::set<std::string>{O});

    RestorePlan forced = planRestore(ledger, {5}, now.current(), true);
    EXPECT_TRUE(forced.refused.empty());
    EXPECT_EQ(forced.steps.size(), 2u);

    Verification check = verifyLedger(ledger, Folder{{{"models\\m5.4ds", C}}}.current());
    EXPECT_EQ(check.changed, std::vector<std::string>{"models\\m5.4ds"});
    EXPECT_EQ(check.missing, std::vector<std::string>{"maps\\a.bmp"});
}

TEST(Ledger, StandingTellsHandChangesFromLaterInstallations) {
    // Installation 1 (A) over rows 5 and 6, installation 2 (B) over row 5 on top of it,
    // installation 3 cut off before it recorded what it wrote, installation 4 with no file left.
    Ledger ledger;
    ledger.installations = {{1, "A", "2026-12-13T04:05:06Z"},
                            {2, "B", std::nullopt},
                            {3, "C", std::nullopt},
                            {4, "D", std::nullopt}};
    ledger.layers = {{1, {5}, A, O, "models\\m5.4ds"},
                     {1, {5, 6}, A, kNoContent, "maps\\shared.bmp"},
                     {1, {6}, A, O, "models\\m6.4ds"},
                     {1, {6}, A, kNoContent, "maps\\gone.bmp"},
                     {2, {5}, B, A, "MODELS\\M5.4ds"},
                     {2, {5}, B, A, "maps\\shared.bmp"},
                     {3, {7}, kPendingContent, O, "maps\\cut.bmp"},
                     {3, {7}, kPendingContent, B, "maps\\shared.bmp"}};
    // m6 was changed by hand; so was the shared map, which installation 3 lies on.
    Folder now{{{"MODELS\\M5.4ds", B}, {"maps\\shared.bmp", C}, {"models\\m6.4ds", C}, {"maps\\cut.bmp", O}}};

    const std::vector<InstallationStanding> standing = standingOf(ledger, now.current());
    const struct {
        std::size_t installation;
        std::size_t file;
        const char* path;
        FileState state;
        std::uint64_t by;
    } cases[] = {
        {0, 0, "models\\m5.4ds", FileState::Overwritten, 2},
        {0, 1, "maps\\shared.bmp", FileState::Overwritten, 2},
        {0, 2, "models\\m6.4ds", FileState::Changed, 0},
        {0, 3, "maps\\gone.bmp", FileState::Missing, 0},
        {1, 0, "MODELS\\M5.4ds", FileState::Intact, 0},
        {1, 1, "maps\\shared.bmp", FileState::Overwritten, 3},
        {2, 0, "maps\\cut.bmp", FileState::Unfinished, 0},
        {2, 1, "maps\\shared.bmp", FileState::Unfinished, 0},
    };
    ASSERT_EQ(standing.size(), 4u);
    for (const auto& c : cases) {
        const auto& files = standing[c.installation].files;
        ASSERT_LT(c.file, files.size());
        const InstalledFile& file = files[c.file];
        EXPECT_EQ(file.path, c.path);
        EXPECT_EQ(file.state, c.state) << c.path << " of installation " << c.installation + 1;
        EXPECT_EQ(file.overwrittenBy, c.by) << c.path << " of installation " << c.installation + 1;
    }
    EXPECT_EQ(standing[0].files.size(), 4u);
    EXPECT_EQ(standing[1].files.size(), 2u);
    EXPECT_EQ(standing[2].files.size(), 2u);
    EXPECT_TRUE(standing[3].files.empty());
    EXPECT_EQ(standing[0].rows, (std::vector<int>{5, 6}));
    EXPECT_EQ(standing[1].rows, std::vector<int>{5});
    EXPECT_TRUE(standing[3].rows.empty());
    EXPECT_EQ(standing[0].installation, ledger.installations[0]);
    EXPECT_EQ(standing[0].count(FileState::Overwritten), 2u);
    EXPECT_EQ(standing[1].count(FileState::Intact), 1u);
}

// A file that a later installation wrote over names the car that holds it now (the top layer's
// installation), and whether that one wrote the same bytes, which leave it as this one wrote it.
TEST(Ledger, OverwrittenFilesNameTheirHolderAndWhetherItWroteTheSameBytes) {
    Ledger ledger;
    ledger.installations = {
        {1, "Roadster", std::nullopt}, {2, "Manta", std::nullopt}, {3, "Other", std::nullopt}};
    ledger.layers = {{1, {5}, A, O, "maps\\body.bmp"},
                     {2, {12}, A, A, "maps\\BODY.bmp"},
                     {1, {5}, A, O, "maps\\wheel.bmp"},
                     {2, {12}, B, A, "maps\\wheel.bmp"},
                     {1, {5}, A, O, "models\\x.4ds"},
                     {2, {12}, A, A, "models\\x.4ds"},
                     {3, {7}, B, A, "models\\x.4ds"},
                     {1, {5}, kPendingContent, O, "maps\\cut.bmp"},
                     {2, {12}, kPendingContent, O, "maps\\cut.bmp"}};
    const auto standing =
        standingOf(ledger, [](const std::string&) { return std::optional<std::string>(A); });
    const struct {
        std::size_t installation, file;
        std::uint64_t by, heldBy;
        bool sameBytes;
    } cases[] = {
        {0, 0, 2, 2, true},  // the same bytes
        {0, 1, 2, 2, false}, // other bytes
        {0, 2, 2, 3, false}, // the same bytes once, other bytes from the car on top now
        {1, 2, 3, 3, false}, // the second installation's own, under the third
        {0, 3, 2, 2, false}, // a copy cut off wrote nothing that can be compared
    };
    for (const auto& c : cases) {
        const InstalledFile& file = standing[c.installation].files[c.file];
        SCOPED_TRACE(file.path);
        EXPECT_EQ(file.state, FileState::Overwritten);
        EXPECT_EQ(file.overwrittenBy, c.by);
        EXPECT_EQ(file.heldBy, c.heldBy);
        EXPECT_EQ(file.sameBytes, c.sameBytes);
    }
}

// Random installations and restores over rows that share game files (rows 1 to 5 and 16 to
// 17 share the third model and the sounds), carried out on a real folder and compared after
// every step with a model of the semantics: per file its stock content and a stack of layers.
class LedgerModel : public ::testing::TestWithParam<unsigned> {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/obrinex-ledger-XXXXXX";
        root_ = ::mkdtemp(pattern);
        // Stock files for some of the names; the others the installations create.
        for (std::string name : {"models/fordtco00.4ds", "models/fordtco10.4ds", "models/fordTrun.4ds",
                                 "sounds/fordT_on.wav", "sounds/horn11.wav", "maps/body.bmp"}) {
            write("game/" + name, "stock " + name);
        }
        fs::create_directories(root_ + "/game/tables");
        for (int p = 0; p < 3; ++p) {
            const std::string pkg = "pkg" + std::to_string(p) + "/";
            write(pkg + "models/car.4ds", "car of package " + std::to_string(p));
            write(pkg + "models/extra.4ds", "extra of package " + std::to_string(p));
            write(pkg + "maps/body.bmp", "body of package " + std::to_string(p));
            write(pkg + "maps/own" + std::to_string(p) + ".bmp", "own map " + std::to_string(p));
            write(pkg + "sounds/horn.wav", "horn of package " + std::to_string(p));
            write(pkg + "sounds/0.wav", "idle of package " + std::to_string(p));
        }
        for (const auto& entry : fs::recursive_directory_iterator(root_ + "/game")) {
            if (entry.is_regular_file()) {
                model_[key(entry.path())].stock = read(entry.path());
            }
        }
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& relative, const std::string& content) {
        fs::create_directories(fs::path(root_ + "/" + relative).parent_path());
        std::ofstream(root_ + "/" + relative, std::ios::binary) << content;
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string key(const fs::path& path) const {
        return fs::relative(path, root_ + "/game").generic_string();
    }

    void install(int package, const std::vector<int>& rows, bool sounds, const std::string& time) {
        InstallChoices choices;
        choices.packageDir = root_ + "/pkg" + std::to_string(package) + "/";
        choices.gameDir = root_ + "/game/";
        choices.sourceModel = "models\\car.4ds";
        choices.sourceExtraModel = "models\\extra.4ds";
        choices.maps = {"body.bmp", "own" + std::to_string(package) + ".bmp"};
        choices.cars = carRows(rows);
        choices.names = choices.cars.back().names;
        choices.installSounds = sounds;
        const InstallPlan plan = planInstallation(choices, files_);
        LedgerFolder ledger(files_, choices.gameDir);
        InstallJournal journal(ledger, "Car " + std::to_string(package), time);
        const RunOutcome outcome = runInstallPlan(plan, files_, &journal);
        ASSERT_TRUE(outcome.complete());
        std::string problem;
        auto recorded = ledger.load(problem);
        ASSERT_TRUE(recorded) << problem;
        times_[recorded->installations.back().id] = time;

        // The model: each file the plan wrote gets a layer with the rows it serves and the
        // content of its last copy.
        std::map<std::string, std::pair<std::set<int>, std::string>> layers;
        for (const PlanStep& step : plan.steps) {
            if (step.action != PlanStep::Action::Copy) {
                continue;
            }
            std::string name = step.to.relative;
            std::replace(name.begin(), name.end(), '\\', '/');
            auto& layer = layers[name];
            layer.first.insert(step.rows.begin(), step.rows.end());
            std::string source = plan.path(step.from);
            std::replace(source.begin(), source.end(), '\\', '/');
            layer.second = read(source);
        }
        for (auto& [name, layer] : layers) {
            model_[name].stack.push_back(layer);
        }
    }

    void restore(const std::set<int>& rows) {
        std::string problem;
        auto ledger = LedgerFolder(files_, root_ + "/game/").load(problem);
        ASSERT_TRUE(ledger) << problem;
        RestoreRequest request;
        request.gameDir = root_ + "/game/";
        // Rows the ledger holds nothing for are refused as a whole; the model's step is the rest.
        const std::set<int> held = ledger->rows();
        std::set_intersection(rows.begin(), rows.end(), held.begin(), held.end(),
                              std::inserter(request.rows, request.rows.end()));
        if (!request.rows.empty()) {
            const RestoreOutcome outcome = runRestore(files_, request);
            ASSERT_TRUE(outcome.whole()) << outcome.error;
        }
        for (auto& [name, file] : model_) {
            for (auto& layer : file.stack) {
                for (int row : rows) {
                    layer.first.erase(row);
                }
            }
            std::erase_if(file.stack, [](const auto& layer) { return layer.first.empty(); });
        }
    }

    void compare(const std::string& after) {
        for (const auto& [name, file] : model_) {
            const fs::path path = root_ + "/game/" + name;
            const std::optional<std::string> wanted =
                file.stack.empty() ? file.stock : std::optional<std::string>(file.stack.back().second);
            if (wanted) {
                ASSERT_TRUE(fs::exists(path)) << name << " after " << after;
                EXPECT_EQ(read(path), *wanted) << name << " after " << after;
            } else {
                EXPECT_FALSE(fs::exists(path)) << name << " after " << after;
            }
        }
        // The store keeps exactly what the ledger still needs, and nothing is left half-made.
        std::string problem;
        auto ledger = LedgerFolder(files_, root_ + "/game/").load(problem);
        ASSERT_TRUE(ledger);
        // A folder never installed into has no store, as restore makes none.
        std::set<std::string> stored;
        if (fs::exists(root_ + "/game/carchanger/obrinex/store")) {
            for (const auto& entry : fs::directory_iterator(root_ + "/game/carchanger/obrinex/store")) {
                stored.insert(entry.path().filename().string());
            }
        }
        EXPECT_EQ(stored, ledger->neededContents()) << after;

        // Nobody else wrote into the folder: each file is as its top layer wrote it, and every
        // installation keeps the time it began at through the restores.
        for (const InstallationStanding& standing : standingOf(*ledger, [&](const std::string& path) {
                 return files_.fingerprintFile(root_ + "/game/" + path);
             })) {
            EXPECT_EQ(standing.installation.time, times_[standing.installation.id]) << after;
            for (const InstalledFile& file : standing.files) {
                EXPECT_TRUE(file.state == FileState::Intact || file.state == FileState::Overwritten)
                    << file.path << " after " << after;
                EXPECT_TRUE((file.state == FileState::Overwritten) ==
                            (file.overwrittenBy > standing.installation.id))
                    << file.path << " after " << after;
            }
        }
    }

    struct ModelFile {
        std::optional<std::string> stock;
        std::vector<std::pair<std::set<int>, std::string>> stack;
    };
    std::string root_;
    PosixFileSystem files_;
    std::map<std::string, ModelFile> model_;
    std::map<std::uint64_t, std::string> times_;
};

TEST_P(LedgerModel, RandomInstallationsAndRestores) {
    std::mt19937 random(GetParam());
    const std::vector<int> universe = {1, 2, 3, 4, 5, 16, 17};
    auto pick = [&](int most) {
        std::set<int> rows;
        const int count = 1 + static_cast<int>(random() % static_cast<unsigned>(most));
        while (static_cast<int>(rows.size()) < count) {
            rows.insert(universe[random() % universe.size()]);
        }
        return rows;
    };
    for (int step = 0; step < 24; ++step) {
        const std::string what = "step " + std::to_string(step);
        if (random() % 3 != 0) {
            const auto rows = pick(3);
            install(static_cast<int>(random() % 3), std::vector<int>(rows.begin(), rows.end()),
                    random() % 2 == 0,
                    ledgerTime(std::chrono::system_clock::time_point{std::chrono::hours(step)}));
        } else {
            restore(pick(4));
        }
        // Files the installations created join the model with no stock content.
        for (const auto& entry : fs::recursive_directory_iterator(root_ + "/game")) {
            const std::string name = key(entry.path());
            if (entry.is_regular_file() && name.rfind("carchanger/", 0) != 0) {
                model_.try_emplace(name);
            }
        }
        compare(what);
    }
    restore(std::set<int>(universe.begin(), universe.end()));
    compare("restoring every row");
    for (const auto& [name, file] : model_) {
        EXPECT_TRUE(file.stack.empty()) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LedgerModel, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

} // namespace
} // namespace obrinex
