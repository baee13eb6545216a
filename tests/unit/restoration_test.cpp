/*
 * Tests the restore of installed car packages. The fixture installs two packages over a copy of a
 * stock game folder, and each test then restores some rows or all of them. Each test checks the
 * game files, the content store under carchanger/obrinex/store, the ledger and the car list.
 * FaultyFiles wraps the real file system, records every write as a text op, and can kill or fail a
 * run at the n-th write. The fault test takes its write count from a clean run, injects a fault at
 * each index, then restores again and compares the end state. orderProblems replays recorded ops
 * to check that the writes come in an order a crash could be finished from. The other tests cover
 * the question about hand-changed files, runs with nothing to do, and temporaries left by killed
 * runs.
 */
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

// Every faulted write returns this as its error code; callers see it only as a nonzero failure.
constexpr std::uint32_t kAccessDenied = 5;

// Thrown by a Kill fault so that it unwinds straight out of runRestore; the test catches it, so no
// later write of that run happens.
struct Killed {};

// Passes everything to the host's file system, records each write in order, and can stop a run
// at any one of them: as a kill does (neither that write nor any later one happens) or as a
// refused write (that one fails, the run goes on).
class FaultyFiles : public FileSystem {
  public:
    // None only records; Kill throws Killed at the chosen write; Fail makes that one write return
    // kAccessDenied without touching the disk.
    enum class Fault { None, Kill, Fail };

    explicit FaultyFiles(FileSystem& inner) : inner_(inner) {}

    // Resets the counter, the fired flag and the op list, so one instance can be reused. at is a
    // zero-based index that counts writes only.
    void arm(Fault fault, std::size_t at) {
        fault_ = fault;
        at_ = at;
        writes_ = 0;
        fired_ = false;
        ops.clear();
    }
    std::size_t writes() const { return writes_; }
    bool fired() const { return fired_; }
    // Each write as "kind path" ("kind source -> target", "sync folder|folder"), in order;
    // "remove" waits for the disk, "unlink" does not.
    std::vector<std::string> ops;

    // Reads, listings, fingerprints and locks pass through uncounted. Only writes advance the
    // index, so index n names the same kind of step as in the clean run.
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
        // Every write first goes through write(); when that reports a hit, the inner file system
        // is never called.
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
            // A refused stage hands back no staged copy, only the error on the target side.
            return {{kAccessDenied, CopyResult::Side::Target}, nullptr};
        }
        Staged staged = inner_.stageCopy(source, target, fingerprint);
        // The target is remembered by the staged copy's address so that commitStaged can name the
        // path in its op; stageStream does not record one.
        targets_[staged.copy.get()] = target;
        return staged;
    }
    Staged stageStream(ByteSource& source, const std::string& target, Fingerprint fingerprint) override {
        if (write("stage " + target)) {
            return {{kAccessDenied, CopyResult::Side::Target}, nullptr};
        }
        return inner_.stageStream(source, target, fingerprint);
    }
    std::vector<std::uint32_t> flushStaged(const std::vector<StagedCopy*>& copies) override {
        if (write("flush staged")) {
            // A refused flush fails every copy in the batch, one error per copy.
            return std::vector<std::uint32_t>(copies.size(), kAccessDenied);
        }
        return inner_.flushStaged(copies);
    }
    std::uint32_t commitStaged(StagedCopy& copy) override {
        // The target is looked up by the copy's address, as recorded by stageCopy.
        return write("commit " + targets_[&copy]) ? kAccessDenied : inner_.commitStaged(copy);
    }
    std::uint32_t moveAside(const std::string& path, const std::string& keptAs) override {
        return write("move " + path + " -> " + keptAs) ? kAccessDenied : inner_.moveAside(path, keptAs);
    }
    std::uint32_t removeFile(const std::string& path) override {
        return write("remove " + path) ? kAccessDenied : inner_.removeFile(path);
    }
    std::uint32_t removeUnflushed(const std::string& path) override {
        return write("unlink " + path) ? kAccessDenied : inner_.removeUnflushed(path);
    }
    std::uint32_t writeFile(const std::string& path, const std::string& content) override {
        return write("write " + path) ? kAccessDenied : inner_.writeFile(path, content);
    }
    std::uint32_t syncFolders(const std::vector<std::string>& folders) override {
        std::string all;
        for (const std::string& folder : folders) {
            // The folders are joined with '|', so {"a/", "b/"} is logged as "sync a/|b/";
            // orderProblems splits them again.
            all += (all.empty() ? "" : "|") + folder;
        }
        return write("sync " + all) ? kAccessDenied : inner_.syncFolders(folders);
    }

  private:
    // True when this write is to fail.
    bool write(const std::string& what) {
        // The op is recorded before the fault check, so a Fail keeps its op in the list, while a
        // Kill removes it again before throwing.
        ops.push_back(what);
        // The index is compared before the increment: after arm(Kill, 2), writes 0 and 1 go
        // through and the third one throws, leaving two ops.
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
    // Keyed by the staged copy's address; an entry holds the target path given to stageCopy.
    std::map<const StagedCopy*, std::string> targets_;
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
    // Builds a stock folder and two packages that have the same file names but different bytes. It
    // copies the stock folder to "installed", installs One over rows 4 and 5 and then Two over row
    // 5, and snapshots the result for comparison.
    void SetUp() override {
        char pattern[] = "/tmp/obrinex-restoration-XXXXXX";
        root_ = ::mkdtemp(pattern);
        write("stock/models/fordtco03.4ds", "stock model of row 4");
        write("stock/models/fordtco04.4ds", "stock model of row 5");
        write("stock/models/fordtco14.4ds", "stock model of row 5");
        write("stock/models/fordTrun.4ds", "stock third model");
        write("stock/maps/stock.bmp", "stock map");
        // Each package brings a model, an extra model, a replacement for the stock map, and a map
        // named after the package that the stock folder does not have.
        for (const std::string name : {"One", "Two"}) {
            const std::string pkg = "pkg" + name + "/";
            write(pkg + "models/car.4ds", "model of " + name);
            write(pkg + "models/extra.4ds", "extra of " + name);
            write(pkg + "maps/stock.bmp", "stock.bmp of " + name);
            write(pkg + "maps/" + name + ".bmp", "own map of " + name);
        }
        // The installed folder starts as an exact copy of the stock one, so restoring everything
        // should bring its game files back to these bytes.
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
        // The names are taken from the last of the chosen car list rows.
        choices.names = choices.cars.back().names;
        // One row gives a Single log entry and several give a Multiple one, so the two installs
        // exercise both kinds.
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
                // Bytes are read in binary so comparisons see the exact content.
                files[name] = std::string(std::istreambuf_iterator<char>(in), {});
            }
        }
        return files;
    }
    // A fresh copy of the installed folder.
    std::string fresh(const std::string& game) {
        // The old copy is removed first so that nothing left by an earlier case is merged into the
        // new copy.
        fs::remove_all(root_ + "/" + game);
        fs::copy(root_ + "/installed", root_ + "/" + game, fs::copy_options::recursive);
        return root_ + "/" + game + "/";
    }
    static RestoreRequest request(const std::string& game, std::set<int> rows) {
        RestoreRequest request;
        request.gameDir = game;
        request.rows = std::move(rows);
        // No rows means restore all rows, the --all form.
        request.all = request.rows.empty();
        return request;
    }
    // With store true this keeps only the files under the store prefix, and with false all the
    // others; rfind(prefix, 0) == 0 is a prefix test.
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
        // A load failure is reported with its problem text, and an empty ledger is returned so the
        // test can go on.
        return ledger.value_or(Ledger{});
    }

    std::string root_;
    PosixFileSystem files_;
    Tree installed_;
};

TEST_F(Restoration, AFaultAtAnyWriteIsFinishedByRestoringAgain) {
    // The clean run, the one every faulted run must end up at.
    const std::string reference = fresh("reference");
    // The clean run goes through the wrapper with no fault armed, only to count its writes and
    // record its ops.
    FaultyFiles counting(files_);
    counting.arm(FaultyFiles::Fault::None, 0);
    const RestoreOutcome clean = runRestore(counting, request(reference, {5}));
    ASSERT_TRUE(clean.whole()) << clean.error;
    ASSERT_EQ(clean.logRows, std::vector<int>{5});
    const std::size_t writes = counting.writes();
    const Tree wanted = tree("reference");
    // These checks make sure the restore changes the folder at all and has enough writes for the
    // fault loop to cover several steps.
    ASSERT_NE(wanted, installed_);
    ASSERT_GT(writes, 10u);

    for (const auto fault : {FaultyFiles::Fault::Kill, FaultyFiles::Fault::Fail}) {
        // Every write index of the clean run is tried with both kinds of fault, each time on a
        // fresh copy of the installed folder.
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
            // Confirms that the faulted run actually reached write number at, so the case tested
            // what its label says.
            ASSERT_TRUE(faulty.fired()) << what;
            if (fault == FaultyFiles::Fault::Kill) {
                // A kill must leave a state other than the finished one; otherwise the rerun below
                // would prove nothing.
                EXPECT_NE(tree("work"), wanted) << what << ": the kill left the finished state";
            }

            // Restore of row 5 again, while the ledger still holds it.
            if (ledgerOf(game).rows().count(5) > 0) {
                const RestoreOutcome again = runRestore(files_, request(game, {5}));
                EXPECT_TRUE(again.whole()) << what << ": " << again.error;
            }
            const Tree now = tree("work");
            // Outside the store the folder must match the clean run byte for byte; the store
            // itself may keep extra content.
            EXPECT_EQ(part(now, false), part(wanted, false)) << what;
            // No content the ledger needs is lost; one the kill kept from being dropped may stay.
            for (const std::string& content : ledgerOf(game).neededContents()) {
                // Store files are named by their content's fingerprint, so each needed content is
                // looked up by name and its bytes are checked against that name.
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
                    // For a name missing from the stock tree, operator[] compares against an empty
                    // string, so an extra non-empty file fails here.
                    EXPECT_EQ(stock[name], bytes) << what << ": " << name;
                }
            }
            // Besides the stock files, only two files may remain under carchanger: the log and the
            // ledger; the store must be empty by now.
            EXPECT_EQ(end.size(), stock.size() + 2) << what << ": only the log and the ledger beside the stock files";
            EXPECT_TRUE(readLogOnDisk(files_, game).rows.empty()) << what;
        }
    }
}


// Turns backslashes into slashes so that Windows-style and POSIX paths in ops compare alike.
std::string slashed(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string folderOf(const std::string& path) {
    // Keeps everything up to and including the last slash: "G/models/a.4ds" gives "G/models/", and
    // a path with no slash gives "".
    return path.substr(0, path.rfind('/') + 1);
}

// What a crash in the middle of these writes could not be finished from: a file put back whose
// folder was not flushed before the log or the ledger let go of it, a content moved out of the
// store while a copy of it was not yet on the disk, a content dropped from the store before the
// ledger stopped needing it, or the ledger saved before the log lost the rows.
std::vector<std::string> orderProblems(const std::vector<std::string>& ops) {
    std::vector<std::string> problems;
    std::set<std::string> dirty;                  // folders with entries not yet flushed
    std::map<std::string, std::string> staged;    // target -> the stored content copied to it
    std::map<std::string, std::string> unflushed; // target -> content, committed, folder not flushed
    bool logWritten = false, ledgerWritten = false;
    for (const std::string& op : ops) {
        // The kind is the text before the first space and the rest is everything after it; "flush
        // staged" has kind "flush", which no branch handles.
        const std::string kind = op.substr(0, op.find(' '));
        const std::string rest = slashed(op.substr(op.find(' ') + 1));
        const auto arrow = rest.find(" -> ");
        // Ops with " -> " are split into source and target; single-path ops use the same path for
        // both.
        const std::string from = arrow == std::string::npos ? rest : rest.substr(0, arrow);
        const std::string to = arrow == std::string::npos ? rest : rest.substr(arrow + 4);
        const bool fromStore = from.find("/carchanger/obrinex/store/") != std::string::npos;
        // For an op whose source is in the store, the last path segment is the stored content's
        // name.
        const std::string content = from.substr(from.rfind('/') + 1);
        // Records which stored content a staged copy will carry to its target, so that commit can
        // mark that content as not yet on the disk.
        if (kind == "stage" && fromStore) {
            staged[to] = content;
        } else if (kind == "commit" || kind == "copy") {
            // A commit or copy adds a new entry to the target's folder, which stays dirty until a
            // sync names that folder.
            dirty.insert(folderOf(to));
            if (staged.count(to) > 0) {
                unflushed[to] = staged[to];
            }
        } else if (kind == "move") {
            // Moving a content out of the store while its committed copy's folder is unflushed
            // leaves the copy as the only holder; a crash could then lose both.
            for (const auto& [target, copied] : unflushed) {
                if (fromStore && copied == content) {
                    problems.push_back("moved " + content + " out of the store before its copy to " + target +
                                       " was on the disk");
                }
            }
            // A move changes both the folder it leaves and the folder it enters.
            dirty.insert(folderOf(from));
            dirty.insert(folderOf(to));
        } else if (kind == "unlink") {
            dirty.insert(folderOf(rest));
        } else if (kind == "remove" && rest.find("/carchanger/obrinex/store/") != std::string::npos &&
                   !ledgerWritten) {
            // A store file removed before the ledger is saved could still be needed by the old
            // ledger after a crash.
            problems.push_back("dropped " + rest + " before the ledger was saved");
        } else if (kind == "sync") {
            // Splits the sync list on '|'. The bound at <= size lets the last piece be read:
            // "a/|b/" gives "a/" then "b/". A folder is only cleared when it is named exactly as
            // folderOf gives it, trailing slash included.
            for (std::size_t at = 0; at <= rest.size();) {
                const auto bar = std::min(rest.find('|', at), rest.size());
                const std::string folder = rest.substr(at, bar - at);
                dirty.erase(folder);
                std::erase_if(unflushed, [&](const auto& entry) { return folderOf(entry.first) == folder; });
                at = bar + 1;
            }
        } else if (kind == "write") {
            const bool log = rest.ends_with("/carlist.sav"), ledger = rest.ends_with("/ledger.txt");
            // Saving the log or the ledger while any folder is dirty adds one problem for each
            // dirty folder.
            for (const std::string& folder : dirty) {
                if (log || ledger) {
                    problems.push_back(rest + " written before " + folder + " was flushed");
                }
            }
            // The log has to drop the rows before the ledger does.
            if (ledger && !logWritten) {
                problems.push_back("the ledger saved before the log lost its rows");
            }
            logWritten = logWritten || log;
            ledgerWritten = ledgerWritten || ledger;
        }
    }
    // A run that never saves the ledger has not finished, so this counts as a problem too.
    if (!ledgerWritten) {
        problems.push_back("the ledger was never saved");
    }
    return problems;
}

struct Expected {
    // Empty rows means the run restores everything.
    std::set<int> rows; // none: --all
    // The counts are of stage ops, move ops and unlink ops that the run records.
    std::size_t copies; // contents copied out of the store; every other one is moved back
    std::size_t moves;
    std::size_t removes;
};

TEST_F(Restoration, OriginalsAreMovedBackAndCopiedOnlyWhereStillNeededInACrashProofOrder) {
    // Row 5's two models share their stock content: it is copied to one and moved to the other.
    // For --all the contents the second installation kept (what the first wrote) are not
    // written at all: the files get the stock ones.
    const Expected cases[] = {
        {{5}, 1, 3, 1},
        {{}, 1, 4, 3},
        {{4}, 0, 1, 1},
    };
    for (const Expected& expected : cases) {
        // The label reads "--all" for all rows, or "--car" followed by the row number.
        const std::string what = expected.rows.empty() ? "--all" : "--car " + std::to_string(*expected.rows.begin());
        const std::string game = fresh("work");
        FaultyFiles recording(files_);
        recording.arm(FaultyFiles::Fault::None, 0);
        const RestoreOutcome outcome = runRestore(recording, request(game, expected.rows));
        ASSERT_TRUE(outcome.whole()) << what << ": " << outcome.error;
        std::size_t copies = 0, moves = 0, removes = 0;
        for (const std::string& op : recording.ops) {
            // An op counts as coming from the store only if "/store/" appears before " -> ";
            // single-path ops have no arrow, so find returns npos and the test is false for them.
            const bool fromStore = slashed(op).find("/store/") < slashed(op).find(" -> ");
            copies += op.starts_with("stage ") && fromStore ? 1 : 0;
            moves += op.starts_with("move ") && fromStore ? 1 : 0;
            // Only unlink ops count as removals; store drops are logged as "remove" and are left
            // out.
            removes += op.starts_with("unlink ") ? 1 : 0;
        }
        EXPECT_EQ(copies, expected.copies) << what;
        EXPECT_EQ(moves, expected.moves) << what;
        EXPECT_EQ(removes, expected.removes) << what;
        // Restored files are the store contents that were copied plus those that were moved;
        // removed files match the unlinks.
        EXPECT_EQ(outcome.restored, expected.copies + expected.moves) << what;
        EXPECT_EQ(outcome.removed, expected.removes) << what;
        // Every problem the order check finds in the recorded ops becomes its own test failure.
        for (const std::string& problem : orderProblems(recording.ops)) {
            ADD_FAILURE() << what << ": " << problem;
        }
        // The store keeps exactly what the ledger still needs.
        std::set<std::string> stored;
        for (const auto& [name, bytes] : part(tree("work"), true)) {
            // Store files are named by content, so the part after the last slash is the content's
            // name.
            stored.insert(name.substr(name.rfind('/') + 1));
        }
        EXPECT_EQ(stored, ledgerOf(game).neededContents()) << what;
    }
}

// Tracing these ops: a.4ds is committed, which leaves "G/models/" dirty. Moving c out of the store
// then gives problem 1. The sync names only the store folder, so writing the log gives problem 2,
// and writing the ledger gives a third problem for the same folder. The final remove comes after
// the ledger is saved and gives none.
TEST_F(Restoration, TheOrderCheckSeesAMissingFlush) {
    // The checker itself: the writes of a restore that saves the ledger with a folder unflushed.
    const std::vector<std::string> ops = {"stage G/carchanger/obrinex/store/c -> G/models/a.4ds",
                                          "flush staged",
                                          "commit G/models/a.4ds",
                                          "move G/carchanger/obrinex/store/c -> G/models/b.4ds",
                                          "sync G/carchanger/obrinex/store/",
                                          "write G/carchanger/cars/carlist.sav",
                                          "write G/carchanger/obrinex/ledger.txt",
                                          "remove G/carchanger/obrinex/store/d"};
    const std::vector<std::string> problems = orderProblems(ops);
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0], "moved c out of the store before its copy to G/models/a.4ds was on the disk");
    EXPECT_EQ(problems[1], "G/carchanger/cars/carlist.sav written before G/models/ was flushed");
}

TEST_F(Restoration, ChangedFilesAreAskedAboutUnderTheLockBeforeAnythingIsWritten) {
    struct Case {
        bool force;
        std::optional<bool> answer; // none: no question given
        bool dryRun;
        bool asked;
        bool putBack;
    };
    // In order: no callback means no question and nothing put back; answering no refuses the file;
    // answering yes puts it back; force puts it back without asking; a dry run neither asks nor
    // writes.
    const Case cases[] = {
        {false, std::nullopt, false, false, false}, {false, false, false, true, false},
        {false, true, false, true, true},           {true, true, false, false, true},
        {false, true, true, false, false},
    };
    for (const Case& c : cases) {
        const std::string what = "force " + std::to_string(c.force) + ", answer " +
                                 (c.answer ? std::to_string(*c.answer) : "none") + ", dry run " +
                                 std::to_string(c.dryRun);
        const std::string game = fresh("work");
        // One of row 5's two models is changed by hand after the installation, so it no longer
        // matches what the package wrote.
        write("work/models/fordtco04.4ds", "changed by hand");
        const Tree before = tree("work");
        RestoreRequest changed = request(game, {5});
        changed.force = c.force;
        changed.dryRun = c.dryRun;
        bool asked = false;
        if (c.answer) {
            changed.putBackChanged = [&](const std::vector<RestoreRefusal>& files) {
                asked = true;
                EXPECT_EQ(tree("work"), before) << what << ": written before the question";
                EXPECT_EQ(files.size(), 1u) << what;
                EXPECT_EQ(files.empty() ? "" : files.front().path, "models\\fordtco04.4ds") << what;
                // The question comes while this run holds the game folder.
                EXPECT_FALSE(files_.tryLockFile(game + kGameFolderLock, LockKind::Shared).lock) << what;
                return *c.answer;
            };
        }
        const RestoreOutcome outcome = runRestore(files_, changed);
        EXPECT_EQ(asked, c.asked) << what;
        // A file that was not put back is reported as refused.
        EXPECT_EQ(outcome.refused.size(), c.putBack ? 0u : 1u) << what;
        const Tree after = tree("work");
        if (c.dryRun) {
            EXPECT_EQ(outcome.status, RestoreOutcome::Status::Planned) << what;
            EXPECT_EQ(after, before) << what;
            continue;
        }
        EXPECT_TRUE(outcome.done()) << what << ": " << outcome.error;
        EXPECT_EQ(after.at("models/fordtco04.4ds"), c.putBack ? "stock model of row 5" : "changed by hand") << what;
        // The other model of row 5 shares the same stock content and is restored whatever the
        // answer.
        EXPECT_EQ(after.at("models/fordtco14.4ds"), "stock model of row 5") << what;
        // A file left alone keeps row 5 in the ledger, and so in the log.
        EXPECT_EQ(outcome.logRows, c.putBack ? std::vector<int>{5} : std::vector<int>{}) << what;
    }
}

TEST_F(Restoration, NothingIsWrittenWhenNothingIsToBeDone) {
    fs::copy(root_ + "/stock", root_ + "/untouched", fs::copy_options::recursive);
    fresh("work");
    struct Case {
        std::string folder;
        std::set<int> rows;
        bool dryRun;
        RestoreOutcome::Status status;
    };
    // In the untouched stock folder, --all has nothing to do and a named row is not held. In the
    // work folder, row 9 is not held, and dry runs only plan. A folder that does not exist fails,
    // and must not be created.
    const Case cases[] = {
        {"untouched", {}, false, RestoreOutcome::Status::NothingToDo},
        {"untouched", {7}, false, RestoreOutcome::Status::NotHeld},
        {"untouched", {}, true, RestoreOutcome::Status::NothingToDo},
        {"work", {9}, false, RestoreOutcome::Status::NotHeld},
        {"work", {5}, true, RestoreOutcome::Status::Planned},
        {"work", {}, true, RestoreOutcome::Status::Planned},
        {"missing", {}, false, RestoreOutcome::Status::Failed},
    };
    for (const Case& c : cases) {
        const std::string what = c.folder + " " + (c.rows.empty() ? "--all" : std::to_string(*c.rows.begin())) +
                                 (c.dryRun ? " --dry-run" : "");
        const auto listing = [&] {
            // Directories are listed too, with empty bytes, so a run that created a folder would
            // also change the listing.
            std::vector<std::pair<std::string, std::string>> all;
            if (fs::exists(root_ + "/" + c.folder)) {
                for (const auto& entry : fs::recursive_directory_iterator(root_ + "/" + c.folder)) {
                    std::string bytes;
                    if (entry.is_regular_file()) {
                        std::ifstream in(entry.path(), std::ios::binary);
                        bytes.assign(std::istreambuf_iterator<char>(in), {});
                    }
                    all.emplace_back(entry.path().string(), bytes);
                }
            }
            std::sort(all.begin(), all.end());
            return all;
        };
        const auto before = listing();
        RestoreRequest asked = request(root_ + "/" + c.folder + "/", c.rows);
        asked.dryRun = c.dryRun;
        const RestoreOutcome outcome = runRestore(files_, asked);
        EXPECT_EQ(outcome.status, c.status) << what << ": " << outcome.error;
        EXPECT_EQ(listing(), before) << what;
        if (c.status == RestoreOutcome::Status::Planned) {
            EXPECT_FALSE(outcome.plan.empty()) << what;
            // A plan reports the rows the run would take out of the log: both installed rows for
            // --all, and only the asked row otherwise.
            EXPECT_EQ(outcome.logRows, (c.rows.empty() ? std::vector<int>{4, 5} : std::vector<int>{5})) << what;
        }
        if (c.status == RestoreOutcome::Status::NotHeld) {
            // NotHeld lists exactly the rows asked for that the ledger does not hold.
            EXPECT_EQ(outcome.notHeld, std::vector<int>(c.rows.begin(), c.rows.end())) << what;
        }
    }
    EXPECT_FALSE(fs::exists(root_ + "/missing"));
}

TEST_F(Restoration, TemporariesOfARunKilledBeforeItsLockReachedTheDiskAreClearedWithoutALock) {
    // An installation killed while it staged its copies, in a crash that lost the lock file and
    // its folders: the temporaries are all that is left of it.
    fs::copy(root_ + "/stock", root_ + "/killed", fs::copy_options::recursive);
    // The temporary is written into a plain stock copy that has no carchanger folder, so no lock
    // or ledger exists for it.
    const std::string temporary = "killed/models/~obx2147483646-3.tmp";
    write(temporary, "half a copy");
    const std::string game = root_ + "/killed/";
    // Asking for a row fails as not held, and a dry run reports nothing to do; neither may remove
    // the temporary or create the carchanger folder.
    const RestoreOutcome refused = runRestore(files_, request(game, {5}));
    EXPECT_EQ(refused.status, RestoreOutcome::Status::NotHeld);
    RestoreRequest dry = request(game, {});
    dry.dryRun = true;
    EXPECT_EQ(runRestore(files_, dry).status, RestoreOutcome::Status::NothingToDo);
    ASSERT_TRUE(fs::exists(root_ + "/" + temporary)) << "a usage error or a dry run wrote";
    EXPECT_FALSE(fs::exists(game + "carchanger"));

    // Ended runs' temporaries go without the lock: a running one's are left alone.
    const RestoreOutcome outcome = runRestore(files_, request(game, {}));
    EXPECT_EQ(outcome.status, RestoreOutcome::Status::NothingToDo) << outcome.error;
    EXPECT_FALSE(fs::exists(root_ + "/" + temporary));
    EXPECT_EQ(tree("killed"), tree("stock"));
    EXPECT_FALSE(fs::exists(game + "carchanger"));
}

}  // namespace
}  // namespace obrinex
