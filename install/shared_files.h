// Files that another car uses: the files an installation would write that serve a car installed
// earlier over another row, still in the log, and that would get other bytes. Worked out from
// the plan, the ledger, the log, its map list files and the fingerprints of the files now and of
// what the run would write, before the run writes anything; the caller holds the lock.
#pragma once

#include "carlog/car_list.h"
#include "install/plan.h"
#include "ledger/ledger.h"
#include "platform/platform.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace obrinex {

// One file shared with one row.
struct SharedFile {
    std::string path;               // below the game folder, as the plan's step names it
    int row = -1;                   // the other car's row
    std::string car;                // the car the log shows on that row (its caption)
    std::string replaced;           // the log row's catalogue text (its first sub-item)
    std::uint64_t installation = 0; // the installation whose layer is the file's top one
    std::size_t step = 0;           // the plan's first copy step to the file

    bool operator==(const SharedFile&) const = default;
};

// What the rule reads, as plain functions, so that it can be checked against a model.
struct SharedFileSources {
    // The names in the map list file of the log row with this ID; nothing when it has none.
    std::function<std::optional<std::vector<std::string>>(const std::string& id)> mapList;
    // The fingerprint of the game file at this path below the game folder; nothing when missing.
    CurrentContent current;
    // The fingerprint of the file at this full source path; nothing when it cannot be read.
    std::function<std::optional<std::string>(const std::string& source)> source;
};

// A file of the plan is shared with row R when the ledger's top layer for it serves R, R is
// not one of `runRows`, the log holds a row with ID R (for a file of "maps\", one whose map
// list file names it), and the bytes the run would leave in it (those of its last copy whose
// source can be read) differ from the bytes it holds now. One entry for each file and row, in
// step order and then by row.
std::vector<SharedFile> sharedFiles(const InstallPlan& plan, const std::set<int>& runRows,
                                    const Ledger& ledger, const std::vector<CarListRow>& log,
                                    const SharedFileSources& sources);

// The same over the game folder: its ledger (none, or one that cannot be read: nothing is
// shared, the run itself reports the ledger) and its map list files, read in `codePage` as
// the log is.
std::vector<SharedFile> findSharedFiles(FileSystem& files, const InstallPlan& plan,
                                        const std::set<int>& runRows, const std::vector<CarListRow>& log,
                                        unsigned codePage);

// The rows the run records: those of its log choice that are cars, and those that get the model.
std::set<int> rowsOfRun(const InstallChoices& choices, const std::vector<int>& logRows);

} // namespace obrinex
