#include "carlog/replacement.h"
#include "catalogue/catalogue.h"
#include "install/installation.h"
#include "ledger/ledger_folder.h"
#include "ledger/restoration.h"
#include "platform/fingerprint.h"
#include "platform/posix/posix_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace obrinex {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kAccessDenied = 5;

struct Killed {};

// Passes everything to the host's file system, records each write in order, and can stop a run
// at any one of them: as a kill does (neither that write nor any later one happens) or as a
// refused write (that one fails, the run goes on).
class FaultyFiles : public FileSystem {
  public:
    enum class Fault { None, Kill, Fail };

    explicit FaultyFiles(FileSystem& inner) : inner_(inner) {}

    void arm(Fault fault, std::size_t at) {
        fault_ = fault;
        at_ = at;
        writes_ = 0;
        fired_ = false;
        ops.clear();
    }
    std::size_t writes() const { return writes_; }
    bool fired() const { return fired_; }
    // Each write as "kind path", in order.
    std::vector<std::string> ops;

    bool fileExists(const std::string& path) override { return inner_.fileExists(path); }
    bool directoryExists(const std::string& path) override { return inner_.directoryExists(path); }
    std::vector<std::string> listFiles(const std::string& folder) override { return inner_.listFiles(folder); }
    std::vector<std::string> listDirectories(const std::string& folder) override {
        return inner_.listDirectories(folder);
    }
    std::vector<char> driveLetters() override { return inner_.driveLetters(); }
    using FileSystem::copyFile;
    using FileSystem::readFile;
    std::uint32_t readFile(const std::string& path, std::string& content, FileSharing sharing) override {
        return inner_.readFile(path, content, sharing);
    }
    std::optional<std::string> folderIdentity(const std::string& path) override {
        return inner_.folderIdentity(path);
    }
    std::optional<std::uint64_t> fileSize(const std::string& path) override { return inner_.fileSize(path); }
    std::optional<std::string> fingerprintFile(const std::string& path) override {
        return inner_.fingerprintFile(path);
    }
    void removeTemporaries(const std::string& folder) override { inner_.removeTemporaries(folder); }
    LockAttempt tryLockFile(const std::string& path, LockKind kind) override {
        return inner_.tryLockFile(path, kind);
    }

    std::uint32_t createDirectory(const std::string& path) override {
        return write("mkdir " + path) ? kAccessDenied : inner_.createDirectory(path);
    }
    CopyResult copyFile(const std::string& source, const std::string& target, Fingerprint fingerprint) override {
        if (write("copy " + source + " -> " + target)) {
            return {kAccessDenied, CopyResult::Side::Target};
        }
        return inner_.copyFile(source, target, fingerprint);
    }
    CopyResult writeStream(ByteSource& source, const std::string& target, Fingerprint fingerprint) override {
        if (write("stream " + target)) {
            return {kAccessDenied, CopyResult::Side::Target};
        }
        return inner_.writeStream(source, target, fingerprint);
    }
    std::uint32_t moveFile(const std::string& source, const std::string& target) override {
        return write("rename " + source + " -> " + target) ? kAccessDenied : inner_.moveFile(source, target);
    }
    Staged stageCopy(const std::string& source, const std::string& target, Fingerprint fingerprint) override {
        if (write("stage " + source + " -> " + target)) {
            return {{kAccessDenied, CopyResult::Side::Target}, nullptr};
        }
        return inner_.stageCopy(source, target, fingerprint);
    }
    Staged stageStream(ByteSource& source, const std::string& target, Fingerprint fingerprint) override {
        if (write("stage " + target)) {
            return {{kAccessDenied, CopyResult::Side::Target}, nullptr};
        }
        return inner_.stageStream(source, target, fingerprint);
    }
    std::vector<std::uint32_t> flushStaged(const std::vector<StagedCopy*>& copies) override {
        if (write("flush staged")) {
            return std::vector<std::uint32_t>(copies.size(), kAccessDenied);
        }
        return inner_.flushStaged(copies);
    }
    std::uint32_t commitStaged(StagedCopy& copy) override {
        return write("commit") ? kAccessDenied : inner_.commitStaged(copy);
    }
    std::uint32_t moveAside(const std::string& path, const std::string& keptAs) override {
        return write("move " + path + " -> " + keptAs) ? kAccessDenied : inner_.moveAside(path, keptAs);
    }
    std::uint32_t removeFile(const std::string& path) override {
        return write("remove " + path) ? kAccessDenied : inner_.removeFile(path);
    }
    std::uint32_t removeUnflushed(const std::string& path) override {
        return write("remove " + path) ? kAccessDenied : inner_.removeUnflushed(path);
    }
    std::uint32_t writeFile(const std::string& path, const std::string& content) override {
        return write("write " + path) ? kAccessDenied : inner_.writeFile(path, content);
    }
    std::uint32_t syncFolders(const std::vector<std::string>& folders) override {
        std::string all;
        for (const std::string& folder : folders) {
            all += " " + folder;
        }
        return write("sync" + all) ? kAccessDenied : inner_.syncFolders(folders);
    }

  private:
    // True when this write is to fail.
    bool write(const std::string& what) {
        ops.push_back(what);
        const bool hit = fault_ != Fault::None && writes_ == at_;
        ++writes_;
        if (hit) {
            fired_ = true;
            if (fault_ == Fault::Kill) {
                ops.pop_back();
                throw Killed{};
            }
        }
        return hit;
    }

    FileSystem& inner_;
    Fault fault_ = Fault::None;
    std::size_t at_ = 0;
    std::size_t writes_ = 0;
    bool fired_ = false;
};

using Tree = std::map<std::string, std::string>;

// Two packages installed into a small game folder: "One" over rows 4 and 5, then "Two" over
// row 5. Rows 4 and 5 share the third model and the maps; the two models of row 5 hold the same
// stock content, which the store keeps once; each package also creates a map the game lacks.
class Restoration : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/obrinex-restoration-XXXXXX";
        root_ = ::mkdtemp(pattern);
        write("stock/models/fordtco03.4ds", "stock model of row 4");
        write("stock/models/fordtco04.4ds", "stock model of row 5");
        write("stock/models/fordtco14.4ds", "stock model of row 5");
        write("stock/models/fordTrun.4ds", "stock third model");
        write("stock/maps/stock.bmp", "stock map");
        for (const std::string name : {"One", "Two"}) {
            const std::string pkg = "pkg" + name + "/";
            write(pkg + "models/car.4ds", "model of " + name);
            write(pkg + "models/extra.4ds", "extra of " + name);
            write(pkg + "maps/stock.bmp", "stock.bmp of " + name);
            write(pkg + "maps/" + name + ".bmp", "own map of " + name);
        }
        fs::copy(root_ + "/stock", root_ + "/installed", fs::copy_options::recursive);
        install("installed", "One", {4, 5});
        install("installed", "Two", {5});
        installed_ = tree("installed");
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& relative, const std::string& content) {
        fs::create_directories(fs::path(root_ + "/" + relative).parent_path());
        std::ofstream(root_ + "/" + relative, std::ios::binary) << content;
    }

    void install(const std::string& game, const std::string& package, const std::vector<int>& rows) {
        InstallationRequest request;
        InstallChoices& choices = request.choices;
        choices.packageDir = root_ + "/pkg" + package + "/";
        choices.gameDir = root_ + "/" + game + "/";
        choices.sourceModel = "models\\car.4ds";
        choices.sourceExtraModel = "models\\extra.4ds";
        choices.maps = {"stock.bmp", package + ".bmp"};
        choices.cars = carRows(rows);
        choices.names = choices.cars.back().names;
        request.log.kind = rows.size() == 1 ? LogChoice::Kind::Single : LogChoice::Kind::Multiple;
        request.log.rows = rows;
        request.log.car = package;
        request.log.catalogue = catalogueRows(Language::English);
        request.log.maps = choices.maps;
        request.time = "2026-12-13T04:05:06Z";
        ASSERT_TRUE(runInstallation(files_, request).done());
    }

    // Every file below the folder with its bytes; the lock file apart, which a run leaves empty.
    Tree tree(const std::string& game) const {
        Tree files;
        for (const auto& entry : fs::recursive_directory_iterator(root_ + "/" + game)) {
            const std::string name = fs::relative(entry.path(), root_ + "/" + game).generic_string();
            if (entry.is_regular_file() && name != "carchanger/obrinex/lock") {
                std::ifstream in(entry.path(), std::ios::binary);
                files[name] = std::string(std::istreambuf_iterator<char>(in), {});
            }
        }
        return files;
    }
    // A fresh copy of the installed folder.
    std::string fresh(const std::string& game) {
        fs::remove_all(root_ + "/" + game);
        fs::copy(root_ + "/installed", root_ + "/" + game, fs::copy_options::recursive);
        return root_ + "/" + game + "/";
    }
    static RestoreRequest request(const std::string& game, std::set<int> rows) {
        RestoreRequest request;
        request.gameDir = game;
        request.rows = std::move(rows);
        request.all = request.rows.empty();
        return request;
    }
    static Tree part(const Tree& files, bool store) {
        Tree out;
        for (const auto& [name, bytes] : files) {
            if ((name.rfind("carchanger/obrinex/store/", 0) == 0) == store) {
                out[name] = bytes;
            }
        }
        return out;
    }
    Ledger ledgerOf(const std::string& game) {
        std::string problem;
        auto ledger = LedgerFolder(files_, game).load(problem);
        EXPECT_TRUE(ledger) << problem;
        return ledger.value_or(Ledger{});
    }

    std::string root_;
    PosixFileSystem files_;
    Tree installed_;
};

TEST_F(Restoration, AFaultAtAnyWriteIsFinishedByRestoringAgain) {
    // The clean run, the one every faulted run must end up at.
    const std::string reference = fresh("reference");
    FaultyFiles counting(files_);
    counting.arm(FaultyFiles::Fault::None, 0);
    const RestoreOutcome clean = runRestore(counting, request(reference, {5}));
    ASSERT_TRUE(clean.whole()) << clean.error;
    ASSERT_EQ(clean.logRows, std::vector<int>{5});
    const std::size_t writes = counting.writes();
    const Tree wanted = tree("reference");
    ASSERT_NE(wanted, installed_);
    ASSERT_GT(writes, 10u);

    for (const auto fault : {FaultyFiles::Fault::Kill, FaultyFiles::Fault::Fail}) {
        for (std::size_t at = 0; at < writes; ++at) {
            const std::string what =
                std::string(fault == FaultyFiles::Fault::Kill ? "killed" : "failed") + " at write " +
                std::to_string(at) + " (" + counting.ops[at] + ")";
            const std::string game = fresh("work");
            FaultyFiles faulty(files_);
            faulty.arm(fault, at);
            RestoreOutcome outcome;
            try {
                outcome = runRestore(faulty, request(game, {5}));
            } catch (const Killed&) {
            }
            ASSERT_TRUE(faulty.fired()) << what;
            if (fault == FaultyFiles::Fault::Kill) {
                EXPECT_NE(tree("work"), wanted) << what << ": the kill left the finished state";
            }

            // Restore of row 5 again, while the ledger still holds it.
            if (ledgerOf(game).rows().count(5) > 0) {
                const RestoreOutcome again = runRestore(files_, request(game, {5}));
                EXPECT_TRUE(again.whole()) << what << ": " << again.error;
            }
            const Tree now = tree("work");
            EXPECT_EQ(part(now, false), part(wanted, false)) << what;
            // No content the ledger needs is lost; one the kill kept from being dropped may stay.
            for (const std::string& content : ledgerOf(game).neededContents()) {
                const auto kept = now.find("carchanger/obrinex/store/" + content);
                ASSERT_NE(kept, now.end()) << what << ": " << content << " lost";
                EXPECT_EQ(fingerprintOf(kept->second), content) << what;
            }

            // Row 4 then comes out whole too: the stock folder, and an empty store and log.
            const RestoreOutcome rest = runRestore(files_, request(game, {}));
            EXPECT_TRUE(rest.whole()) << what << ": " << rest.error;
            const Tree end = tree("work");
            Tree stock = tree("stock");
            EXPECT_TRUE(part(end, true).empty()) << what;
            for (const auto& [name, bytes] : end) {
                if (name.rfind("carchanger/", 0) != 0) {
                    EXPECT_EQ(stock[name], bytes) << what << ": " << name;
                }
            }
            EXPECT_EQ(end.size(), stock.size() + 2) << what << ": only the log and the ledger beside the stock files";
            EXPECT_TRUE(readLogOnDisk(files_, game).rows.empty()) << what;
        }
    }
}

}  // namespace
}  // namespace obrinex
