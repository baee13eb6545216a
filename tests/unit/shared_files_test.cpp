/*
 * Tests sharedFiles, which decides which game files an installation run would overwrite while
 * another car's row still counts on them. A table of hand-made ledgers, logs and map lists checks
 * the rule case by case. A randomized model then runs real installations and restores through
 * runInstallation and runRestore on a temporary folder. Before each run it predicts which shared
 * files the outcome must report. The model keeps a stack of layers per game file and the log's car
 * and map list per row, updated after each completed run or restore, so each prediction rests on
 * all earlier steps.
 */
#include "carlog/replacement.h"
#include "catalogue/target_files.h"
#include "install/installation.h"
#include "install/shared_files.h"
#include "ledger/ledger_folder.h"
#include "ledger/restoration.h"
#include "platform/fingerprint.h"
#include "platform/posix/posix_files.h"
#include "text/cp1252.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

namespace obrinex {
namespace {

namespace fs = std::filesystem;

// Fingerprints of three different texts; in the table test every game file and every layer holds
// A.
const std::string A = fingerprintOf("a"), B = fingerprintOf("b"), O = fingerprintOf("o");

// A plan of copies into the game folder, with the contents their sources hold.
InstallPlan planOf(const std::vector<std::pair<std::string, std::string>>& copies) {
    InstallPlan plan;
    plan.packageDir = "P\\";
    plan.gameDir = "G\\";
    for (const auto& [source, target] : copies) {
        // Each copy becomes one step from the package root to the game root; no other step field
        // is set here.
        PlanStep step;
        step.from = {PlanRoot::Package, source};
        step.to = {PlanRoot::Game, target};
        plan.steps.push_back(step);
    }
    return plan;
}

// The log row's replaced car is "Stock <row>" and its ID is the row number as text, which is also
// how the table keys its map lists.
CarListRow logRow(const std::string& car, int row) {
    return {car, {"Stock " + std::to_string(row), std::to_string(row)}, 0};
}

// The rule on hand-made ledgers and logs: each case is one way a file is or is not shared.
TEST(SharedFiles, TheRuleCaseByCase) {
    // Each case gives the run's copies, the ledger's layers, the log, map lists by log ID, and the
    // rows the run itself installs over. It also gives the (path, row) pairs sharedFiles must
    // return, in order.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> copies; // source -> target
        std::vector<LedgerLayer> layers;
        std::vector<CarListRow> log;
        std::map<std::string, std::vector<std::string>> mapLists; // by log ID
        std::set<int> runRows;
        std::vector<std::pair<std::string, int>> shared; // path, row
    };
    // Going by these cases, a file is shared with a row only if four things hold: the run's final
    // bytes differ from the top layer's, the run does not cover the row, the log still has the
    // row, and, for a map, the row's map list names it without regard to case (BODY.bmp matches).
    // Models need no map list. A target without layers, or one below install_backup, is never
    // shared.
    const std::vector<Case> cases = {
        {"a map of another car, listed, other bytes",
         {{"maps\\b.bmp", "maps\\body.bmp"}},
         {{1, {5}, A, kNoContent, "maps\\body.bmp"}},
         {logRow("Roadster", 5)},
         {{"5", {"BODY.bmp"}}},
         {12},
         {{"maps\\body.bmp", 5}}},
        {"the same bytes",
         {{"maps\\a.bmp", "maps\\body.bmp"}},
         {{1, {5}, A, kNoContent, "maps\\body.bmp"}},
         {logRow("Roadster", 5)},
         {{"5", {"body.bmp"}}},
         {12},
         {}},
        {"the only row is one the run replaces",
         {{"maps\\b.bmp", "maps\\body.bmp"}},
         {{1, {5}, A, kNoContent, "maps\\body.bmp"}},
         {logRow("Roadster", 5)},
         {{"5", {"body.bmp"}}},
         {5, 12},
         {}},
        {"the row is no longer in the log",
         {{"maps\\b.bmp", "maps\\body.bmp"}},
         {{1, {5}, A, kNoContent, "maps\\body.bmp"}},
         {logRow("Other", 6)},
         {{"5", {"body.bmp"}}},
         {12},
         {}},
        {"the row's car no longer lists the map",
         {{"maps\\b.bmp", "maps\\body.bmp"}},
         {{1, {5}, A, kNoContent, "maps\\body.bmp"}},
         {logRow("Later car", 5)},
         {{"5", {"later.bmp"}}},
         {12},
         {}},
        {"a map of a row without a map list file",
         {{"maps\\b.bmp", "maps\\body.bmp"}},
         {{1, {5}, A, kNoContent, "maps\\body.bmp"}},
         {logRow("Roadster", 5)},
         {},
         {12},
         {}},
        {"a model of two rows: no map list needed, both named",
         {{"models\\b.4ds", "models\\fordTrun.4ds"}},
         {{1, {5}, A, O, "models\\fordTrun.4ds"}, {2, {5, 20}, A, A, "models\\fordtrun.4ds"}},
         {logRow("Roadster", 5), logRow("Truck", 20)},
         {},
         {12},
         {{"models\\fordTrun.4ds", 5}, {"models\\fordTrun.4ds", 20}}},
        {"only the top layer counts",
         {{"models\\b.4ds", "models\\fordTrun.4ds"}},
         {{1, {5}, A, O, "models\\fordTrun.4ds"}, {2, {20}, A, A, "models\\fordTrun.4ds"}},
         {logRow("Roadster", 5), logRow("Truck", 20)},
         {},
         {12},
         {{"models\\fordTrun.4ds", 20}}},
        {"the last copy's bytes: the colour over the first map keeps them",
         {{"maps\\b.bmp", "maps\\body.bmp"}, {"color\\a.bmp", "maps\\body.bmp"}},
         {{1, {5}, A, kNoContent, "maps\\body.bmp"}},
         {logRow("Roadster", 5)},
         {{"5", {"body.bmp"}}},
         {12},
         {}},
        {"a missing last source leaves the earlier copy's bytes",
         {{"maps\\b.bmp", "maps\\body.bmp"}, {"color\\missing.bmp", "maps\\body.bmp"}},
         {{1, {5}, A, kNoContent, "maps\\body.bmp"}},
         {logRow("Roadster", 5)},
         {{"5", {"body.bmp"}}},
         {12},
         {{"maps\\body.bmp", 5}}},
        {"a source that cannot be read writes nothing",
         {{"maps\\missing.bmp", "maps\\body.bmp"}},
         {{1, {5}, A, kNoContent, "maps\\body.bmp"}},
         {logRow("Roadster", 5)},
         {{"5", {"body.bmp"}}},
         {12},
         {}},
        {"a file without layers, and backups, are no one's",
         {{"maps\\b.bmp", "maps\\new.bmp"}, {"models\\b.4ds", "install_backup\\fordTrun.4ds"}},
         {{1, {5}, A, kNoContent, "install_backup\\fordTrun.4ds"}},
         {logRow("Roadster", 5)},
         {{"5", {"new.bmp"}}},
         {12},
         {}},
    };
    // Every game file holds "a" now; sources hold what their name says.
    for (const Case& c : cases) {
        // Each installation id the layers use gets one entry, named "Car". The checks below expect
        // the log's car instead, so the reported name must come from the log.
        Ledger ledger;
        ledger.layers = c.layers;
        for (const auto& layer : c.layers) {
            if (std::none_of(ledger.installations.begin(), ledger.installations.end(),
                             [&](const auto& i) { return i.id == layer.installation; })) {
                ledger.installations.push_back({layer.installation, "Car", std::nullopt});
            }
        }
        SharedFileSources sources;
        // Map lists are looked up by log ID, and an unknown ID gives no list, which leaves every
        // map of that row unshared.
        sources.mapList = [&](const std::string& id) -> std::optional<std::vector<std::string>> {
            auto found = c.mapLists.find(id);
            return found == c.mapLists.end() ? std::nullopt : std::optional(found->second);
        };
        sources.current = [](const std::string&) { return std::optional<std::string>(A); };
        // A source whose path contains "missing" cannot be read. A file named a.* holds A and any
        // other holds B, so maps\b.bmp brings new bytes and color\a.bmp the bytes already there.
        sources.source = [](const std::string& path) -> std::optional<std::string> {
            if (path.find("missing") != std::string::npos) {
                return std::nullopt;
            }
            return path.find("\\a.") != std::string::npos ? A : B;
        };
        const auto found = sharedFiles(planOf(c.copies), c.runRows, ledger, c.log, sources);
        std::vector<std::pair<std::string, int>> got;
        for (const SharedFile& file : found) {
            got.emplace_back(file.path, file.row);
        }
        EXPECT_EQ(got, c.shared) << c.name;
        for (const SharedFile& file : found) {
            // Car and replaced name come from the row's log entry. Row 5's log row is the first in
            // every case that shares it, and row 20's car is Truck.
            EXPECT_EQ(file.car, file.row == 5 ? (c.log[0].caption) : std::string("Truck")) << c.name;
            EXPECT_EQ(file.replaced, "Stock " + std::to_string(file.row)) << c.name;
        }
    }
}

// Random installations (some answered "no" to the shared files) and restores over rows that
// share game files, carried out on a real folder through the installation and restore units.
// Before each installation a model of the folder says which files the run shares with which
// rows: per file its stack of layers (rows, content, installation), per row the log's car and
// map list.
class SharedFilesModel : public ::testing::TestWithParam<unsigned> {
  protected:
    // One installation's write to a file: the rows that run covered, the bytes it left, and that
    // installation's ledger id.
    struct Layer {
        std::set<int> rows;
        std::string content;
        std::uint64_t installation = 0;
    };
    // What the log says of a row: the car installed there and the maps its plan listed.
    struct LogEntry {
        std::string car;
        std::vector<std::string> maps;
    };

    void SetUp() override {
        char pattern[] = "/tmp/obrinex-shared-XXXXXX";
        root_ = ::mkdtemp(pattern);
        // Each stock file holds text naming it, so stock bytes never equal any package's bytes.
        for (std::string name : {"models/fordtco00.4ds", "models/fordTrun.4ds", "models/fordtru00.4ds",
                                 "sounds/horn11.wav", "maps/body.bmp"}) {
            write("game/" + name, "stock " + name);
            stock_[name] = "stock " + name;
        }
        fs::create_directories(root_ + "/game/tables");
        // Packages 0 and 1 carry the same body map and extra model; package 3 has no body map.
        for (int p = 0; p < 4; ++p) {
            const std::string pkg = "pkg" + std::to_string(p) + "/";
            // Package 1 reuses package 0's extra model, body map and horn, so installing one over
            // the other writes the same bytes. Car models and own maps differ for every package.
            const std::string same = std::to_string(p == 1 ? 0 : p);
            write(pkg + "models/car.4ds", "car of package " + std::to_string(p));
            write(pkg + "models/extra.4ds", "extra of package " + same);
            write(pkg + "maps/body.bmp", "body of package " + same);
            write(pkg + "maps/own" + std::to_string(p) + ".bmp", "own map " + std::to_string(p));
            write(pkg + "sounds/horn.wav", "horn of package " + same);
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
    // Model key: forward slashes and lower case, so plan paths and ledger spellings meet on one
    // entry. For example, models\fordTrun.4ds becomes models/fordtrun.4ds.
    static std::string key(std::string relative) {
        std::replace(relative.begin(), relative.end(), '\\', '/');
        return lowerCp1252(relative);
    }
    // Every file below the game folder with its content, the ledger and the log included.
    std::map<std::string, std::string> tree() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(root_ + "/game")) {
            // Folders are recorded too, so a declined run that only created a folder would still
            // show as a change.
            files[fs::relative(entry.path(), root_ + "/game").generic_string()] =
                entry.is_regular_file() ? read(entry.path()) : "<folder>";
        }
        return files;
    }
    std::string now(const std::string& name) const {
        auto found = model_.find(name);
        if (found != model_.end() && !found->second.empty()) {
            return found->second.back().content;
        }
        // Stock names keep their case, so they are matched through key() as well.
        auto stock =
            std::find_if(stock_.begin(), stock_.end(), [&](const auto& s) { return key(s.first) == name; });
        return stock == stock_.end() ? std::string("<none>") : stock->second;
    }

    // Installs a package over the given rows and checks the shared files it reports against the
    // model's prediction; answer is what the confirmation returns. A declined run must leave the
    // folder untouched. A completed one pushes a layer for each written file and records the rows'
    // car and maps.
    void install(int package, const std::vector<int>& rows, bool sounds, bool answer,
                 const std::string& what) {
        InstallationRequest request;
        InstallChoices& choices = request.choices;
        choices.packageDir = root_ + "/pkg" + std::to_string(package) + "/";
        choices.gameDir = root_ + "/game/";
        choices.sourceModel = "models\\car.4ds";
        choices.sourceExtraModel = "models\\extra.4ds";
        choices.maps = {"own" + std::to_string(package) + ".bmp"};
        // Package 3 installs only its own map, so its runs never write the body map.
        if (package != 3) {
            choices.maps.insert(choices.maps.begin(), "body.bmp");
        }
        choices.cars = carRows(rows);
        choices.names = choices.cars.back().names;
        choices.installSounds = sounds;
        request.log.kind = rows.size() == 1 ? LogChoice::Kind::Single : LogChoice::Kind::Multiple;
        request.log.rows = rows;
        request.log.car = "Car " + std::to_string(package) + " at " + what;
        request.log.catalogue.assign(208, "Stock");
        const InstallPlan plan = planInstallation(choices, files_);
        // The log records the maps the plan settled on, and the model keeps the same list per row
        // afterwards.
        request.log.maps = plan.maps;

        // The model's answer: the files the plan writes, with what they would hold after it.
        std::vector<std::string> order;
        std::map<std::string, std::pair<std::set<int>, std::string>> writes;
        // Only copy steps write files. Names keep their first-write order, which is the order the
        // outcome must report them in. A name copied twice keeps its first place and gathers both
        // steps' rows.
        for (const PlanStep& step : plan.steps) {
            if (step.action != PlanStep::Action::Copy) {
                continue;
            }
            const std::string name = key(step.to.relative);
            if (!writes.count(name)) {
                order.push_back(name);
            }
            auto& write = writes[name];
            write.first.insert(step.rows.begin(), step.rows.end());
            std::string source = plan.path(step.from);
            std::replace(source.begin(), source.end(), '\\', '/');
            // A later copy to the same target overwrites this value, so the last copy decides what
            // the file holds.
            write.second = read(source);
        }
        std::vector<std::tuple<std::string, int, std::string, std::uint64_t>> expected;
        // A file is predicted shared when it has layers and the run's bytes differ from what now()
        // gives, the top layer's bytes. Each row of that top layer then counts, unless the run
        // covers the row, the log has lost it, or, for a map, the row's log entry doesn't name it.
        for (const std::string& name : order) {
            auto stack = model_.find(name);
            if (stack == model_.end() || stack->second.empty() || writes[name].second == now(name)) {
                continue;
            }
            for (int row : stack->second.back().rows) {
                auto entry = log_.find(row);
                if (std::count(rows.begin(), rows.end(), row) > 0 || entry == log_.end()) {
                    continue;
                }
                // Strips the folder, so maps/body.bmp gives body.bmp, to compare with the log's
                // map names.
                const std::string file = name.substr(name.find('/') + 1);
                if (name.rfind("maps/", 0) == 0 &&
                    std::none_of(entry->second.maps.begin(), entry->second.maps.end(),
                                 [&](const std::string& map) { return lowerCp1252(map) == file; })) {
                    continue;
                }
                // The expected installation is the top layer's, not the current run's.
                expected.emplace_back(name, row, entry->second.car, stack->second.back().installation);
            }
        }

        const auto before = tree();
        bool asked = false;
        // The confirmation must come with a non-empty list, and the check below requires it
        // exactly when sharing is predicted.
        request.confirmShared = [&](const std::vector<SharedFile>& shared) {
            asked = true;
            EXPECT_FALSE(shared.empty()) << what;
            return answer;
        };
        const InstallationOutcome outcome = runInstallation(files_, request);
        std::vector<std::tuple<std::string, int, std::string, std::uint64_t>> found;
        for (const SharedFile& file : outcome.shared) {
            found.emplace_back(key(file.path), file.row, file.car, file.installation);
        }
        // Order and every field must match: path key, row, car, and the top layer's installation.
        ASSERT_EQ(found, expected) << what;
        EXPECT_EQ(asked, !expected.empty()) << what;
        if (!expected.empty()) {
            ++sharedRuns_;
        }
        // A declined run must end with Declined and an unchanged folder, ledger and log included.
        // Nothing enters the model, so later predictions still see the earlier layers.
        if (!expected.empty() && !answer) {
            ++declined_;
            ASSERT_EQ(outcome.status, InstallationOutcome::Status::Declined) << what;
            ASSERT_EQ(tree(), before) << what << ": a run answered no changed the folder";
            return;
        }
        ASSERT_TRUE(outcome.done()) << what << ": " << outcome.error;

        std::string problem;
        // The run's ledger id is read back from the last installation, because later predictions
        // report it for the files this run wrote.
        const auto ledger = LedgerFolder(files_, choices.gameDir).load(problem);
        ASSERT_TRUE(ledger) << problem;
        const std::uint64_t id = ledger->installations.back().id;
        // Every written file gets a new top layer, even one whose bytes did not change.
        for (const std::string& name : order) {
            model_[name].push_back({writes[name].first, writes[name].second, id});
        }
        for (int row : rows) {
            if (isCarRow(row)) {
                log_[row] = {request.log.car, plan.maps};
            }
        }
    }

    // Restores the requested rows the ledger still holds, and does nothing when none remain. The
    // model then takes those rows out of every layer and drops layers left with no rows, so a
    // lower layer or the stock content is current again. It also forgets those rows' log entries.
    void restore(const std::set<int>& rows) {
        std::string problem;
        auto ledger = LedgerFolder(files_, root_ + "/game/").load(problem);
        ASSERT_TRUE(ledger) << problem;
        RestoreRequest request;
        request.gameDir = root_ + "/game/";
        const std::set<int> held = ledger->rows();
        std::set_intersection(rows.begin(), rows.end(), held.begin(), held.end(),
                              std::inserter(request.rows, request.rows.end()));
        if (request.rows.empty()) {
            return;
        }
        const RestoreOutcome outcome = runRestore(files_, request);
        ASSERT_TRUE(outcome.whole()) << outcome.error;
        for (auto& [name, stack] : model_) {
            for (auto& layer : stack) {
                for (int row : request.rows) {
                    layer.rows.erase(row);
                }
            }
            std::erase_if(stack, [](const Layer& layer) { return layer.rows.empty(); });
        }
        for (int row : request.rows) {
            log_.erase(row);
        }
    }

    std::string root_;
    PosixFileSystem files_;
    std::map<std::string, std::string> stock_;
    std::map<std::string, std::vector<Layer>> model_; // by key()
    std::map<int, LogEntry> log_;
    int sharedRuns_ = 0;
    int declined_ = 0;
};

TEST_P(SharedFilesModel, RandomInstallationsAndRestores) {
    std::mt19937 random(GetParam());
    // Rows 1 to 5 share the third model, 16 to 20 too (the same name), and the horn.
    const std::vector<int> universe = {1, 2, 5, 16, 20};
    for (int step = 0; step < 30; ++step) {
        const std::string what = "step " + std::to_string(step);
        std::set<int> rows;
        // Each step picks one or two distinct rows from the universe.
        const int count = 1 + static_cast<int>(random() % 2);
        while (static_cast<int>(rows.size()) < count) {
            rows.insert(universe[random() % universe.size()]);
        }
        // Three steps in four install a random package, with sounds half the time and a yes answer
        // two times in three; the rest restore.
        if (random() % 4 != 0) {
            install(static_cast<int>(random() % 4), std::vector<int>(rows.begin(), rows.end()),
                    random() % 2 == 0, random() % 3 != 0, what);
        } else {
            restore(rows);
        }
        // A failed ASSERT inside install or restore only returns from that helper, so the loop
        // stops here instead of building on a broken model.
        if (HasFatalFailure()) {
            return;
        }
    }
    // The sequence met both answers to files that another car uses.
    EXPECT_GT(sharedRuns_, declined_);
    EXPECT_GT(declined_, 0);
}

// Eight fixed seeds make each random sequence repeatable.
INSTANTIATE_TEST_SUITE_P(Seeds, SharedFilesModel, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

} // namespace
} // namespace obrinex
