/*
 * Works out which game files an installation would give other bytes while another car, recorded in
 * the ledger and still present in the log, uses them. sharedFiles matches plan steps against the
 * ledger's layers and the log's rows, and reads contents only through the three lookups of
 * SharedFileSources. findSharedFiles loads the ledger and supplies those lookups from the file
 * system. rowsOfRun gives the rows the run itself covers, which are never counted as other cars.
 */
#include "install/shared_files.h"

#include "base/paths.h"
#include "carlog/log_rows.h"
#include "carlog/replacement.h"
#include "catalogue/target_files.h"
#include "ledger/ledger_folder.h"
#include "text/cp1252.h"

#include <algorithm>
#include <map>

namespace obrinex {

namespace {

// The name of a file of "maps\" below that folder; nothing for another file.
std::optional<std::string> mapName(const std::string& relative) {
    // The prefix is tested on the key but the name is cut from `relative`: "maps\\city.map" gives
    // "city.map", while "maps\\old\\city.map" and "models\\a.mod" give nothing.
    const std::string key = pathKey(relative);
    const std::string folder = "maps\\";
    if (key.compare(0, folder.size(), folder) != 0 || key.find('\\', folder.size()) != std::string::npos) {
        return std::nullopt;
    }
    return relative.substr(folder.size());
}

} // namespace

std::vector<SharedFile> sharedFiles(const InstallPlan& plan, const std::set<int>& runRows,
                                    const Ledger& ledger, const std::vector<CarListRow>& log,
                                    const SharedFileSources& sources) {
    // Each file of the plan once: its first copy step (the order) and its last (the bytes).
    struct Target {
        // `first` is the step whose path is reported; `steps` keeps every copy onto the file in
        // plan order, so the last one holds the bytes that remain.
        std::size_t first = 0;
        std::vector<std::size_t> steps;
    };
    std::vector<std::string> order;
    std::map<std::string, Target> targets;
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
        const PlanStep& step = plan.steps[i];
        // Only copies onto game files whose earlier contents the ledger keeps layers for can touch
        // another car's file.
        if (step.action != PlanStep::Action::Copy || step.to.root != PlanRoot::Game ||
            !ledgerKeepsLayersFor(step.to.relative)) {
            continue;
        }
        const std::string key = pathKey(step.to.relative);
        auto [at, added] = targets.try_emplace(key);
        if (added) {
            at->second.first = i;
            order.push_back(key);
        }
        at->second.steps.push_back(i);
    }
    // If nothing planned is tracked by the ledger, or the ledger is empty, no other car can be
    // affected.
    if (order.empty() || ledger.layers.empty()) {
        return {};
    }
    std::map<std::string, const LedgerLayer*> top;
    // Later layers overwrite earlier ones, so each path maps to its last layer in ledger order.
    for (const LedgerLayer& layer : ledger.layers) {
        top[pathKey(layer.path)] = &layer;
    }
    // The log's rows by the row their ID names; the first such row counts.
    std::map<int, const CarListRow*> logRows;
    for (const CarListRow& row : log) {
        // Rows with fewer than two sub-items, or with an ID that rowOfLogId rejects, are ignored.
        const int id = row.subItems.size() >= 2 ? rowOfLogId(row.subItems[1]) : -1;
        if (id >= 0) {
            logRows.try_emplace(id, &row);
        }
    }
    // Each row's map list is read at most once; a nullopt entry caches a list that could not be
    // read, and that row is then left out for every map file.
    std::map<int, std::optional<std::vector<std::string>>> mapLists;

    std::vector<SharedFile> shared;
    for (const std::string& key : order) {
        const Target& target = targets[key];
        const auto layer = top.find(key);
        if (layer == top.end()) {
            continue;
        }
        const std::string& relative = plan.steps[target.first].to.relative;
        const std::optional<std::string> map = mapName(relative);
        std::vector<SharedFile> found;
        for (int row : layer->second->rows) {
            // The run's own rows are its own cars, not others.
            if (runRows.count(row) > 0) {
                continue;
            }
            const auto logRow = logRows.find(row);
            if (logRow == logRows.end()) {
                continue;
            }
            // A map file matters to a row only when that row's map list names it, compared without
            // case.
            if (map) {
                auto list = mapLists.find(row);
                if (list == mapLists.end()) {
                    list = mapLists.emplace(row, sources.mapList(logRow->second->subItems[1])).first;
                }
                if (!list->second ||
                    std::none_of(list->second->begin(), list->second->end(),
                                 [&](const std::string& name) { return equalNoCase(name, *map); })) {
                    continue;
                }
            }
            const CarListRow& entry = *logRow->second;
            found.push_back(
                {relative, row, entry.caption, entry.subItems[0], layer->second->installation, target.first});
        }
        if (found.empty()) {
            continue;
        }
        // Only now are the contents read: most files of a run serve no other car.
        std::optional<std::string> written;
        // Walks back from the last copy; the first step whose source exists gives the bytes the
        // file will end with.
        for (auto step = target.steps.rbegin(); step != target.steps.rend() && !written; ++step) {
            written = sources.source(plan.path(plan.steps[*step].from));
        }
        // A missing source, or bytes equal to what the game file holds now, changes nothing for
        // the other cars.
        if (!written || written == sources.current(relative)) {
            continue;
        }
        shared.insert(shared.end(), found.begin(), found.end());
    }
    return shared;
}

std::vector<SharedFile> findSharedFiles(FileSystem& files, const InstallPlan& plan,
                                        const std::set<int>& runRows, const std::vector<CarListRow>& log,
                                        unsigned codePage) {
    LedgerFolder folder(files, plan.gameDir);
    // No ledger index means nothing is recorded; a ledger that fails to load also gives no shared
    // files, and its problem text is dropped.
    if (!files.fileExists(folder.indexPath())) {
        return {};
    }
    std::string problem;
    const std::optional<Ledger> ledger = folder.load(problem);
    if (!ledger) {
        return {};
    }
    SharedFileSources sources;
    sources.mapList = [&](const std::string& id) { return readMapList(files, plan.gameDir, id, codePage); };
    sources.current = [&](const std::string& relative) {
        return files.fingerprintFile(plan.gameDir + relative);
    };
    // A missing source file reads as nullopt, so sharedFiles falls back to an earlier step's
    // source.
    sources.source = [&](const std::string& path) -> std::optional<std::string> {
        if (!files.fileExists(path)) {
            return std::nullopt;
        }
        return files.fingerprintFile(path);
    };
    return sharedFiles(plan, runRows, *ledger, log, sources);
}

// Combines the chosen cars' rows with the given log rows that isCarRow accepts.
std::set<int> rowsOfRun(const InstallChoices& choices, const std::vector<int>& logRows) {
    std::set<int> rows;
    for (const PlanCar& car : choices.cars) {
        rows.insert(car.row);
    }
    for (int row : logRows) {
        if (isCarRow(row)) {
            rows.insert(row);
        }
    }
    return rows;
}

} // namespace obrinex
