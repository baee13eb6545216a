#include "ledger/ledger_folder.h"

#include "base/errors.h"
#include "base/paths.h"
#include "platform/fingerprint.h"
#include "text/cp1252.h"

#include <algorithm>
#include <set>

namespace obrinex {

namespace {

std::string withReason(const std::string& what, std::uint32_t error) {
    return what + " " + systemErrorMessage(error);
}

} // namespace

bool ledgerKeepsLayersFor(const std::string& relative) {
    const std::string key = pathKey(relative);
    return key.rfind("carchanger\\", 0) != 0 && key.rfind("install_backup\\", 0) != 0;
}

LedgerFolder::LedgerFolder(FileSystem& files, std::string gameDir)
    : files_(files), gameDir_(std::move(gameDir)) {}

std::string LedgerFolder::folder() const {
    return gameDir_ + "carchanger\\obrinex\\";
}

std::string LedgerFolder::indexPath() const {
    return folder() + "ledger.txt";
}

std::string LedgerFolder::storePath(const std::string& content) const {
    return folder() + "store\\" + content;
}

std::optional<Ledger> LedgerFolder::load(std::string& problem) {
    const std::string path = indexPath();
    if (!files_.fileExists(path)) {
        return Ledger{};
    }
    std::string text;
    if (auto error = files_.readFile(path, text)) {
        problem = withReason("Cannot open file \"" + path + "\".", error);
        return std::nullopt;
    }
    std::string why;
    auto ledger = decodeLedger(text, &why);
    if (!ledger) {
        problem = "The ledger \"" + path + "\" cannot be read: " + why;
    }
    return ledger;
}

std::string LedgerFolder::prepare() {
    for (const std::string& path : {gameDir_ + "carchanger", gameDir_ + "carchanger\\obrinex",
                                    gameDir_ + "carchanger\\obrinex\\store"}) {
        if (files_.directoryExists(path)) {
            continue;
        }
        if (auto error = files_.createDirectory(path)) {
            return withReason("Cannot create folder \"" + path + "\".", error);
        }
    }
    // The ledger's folders are on the disk before anything in them is counted on, and what
    // ended runs left in them goes.
    const std::vector<std::string> folders = {gameDir_, gameDir_ + "carchanger\\", folder(),
                                              folder() + "store\\"};
    for (const std::string& path : {folder(), folder() + "store\\"}) {
        files_.removeTemporaries(path);
    }
    if (auto error = files_.syncFolders(folders)) {
        return withReason("Cannot write to \"" + folder() + "\".", error);
    }
    return {};
}

std::string LedgerFolder::save(const Ledger& ledger) {
    const std::string path = indexPath();
    if (auto error = files_.writeFile(path, encodeLedger(ledger))) {
        return withReason("Cannot create file \"" + path + "\".", error);
    }
    return {};
}

LedgerFolder::Kept LedgerFolder::keep(const std::string& gamePath) {
    // The content is named by its fingerprint; the copy goes straight to that name through the
    // platform's own temporary file, so no run shares a name with another.
    const auto expected = files_.fingerprintFile(gamePath);
    if (!expected) {
        return {{}, withReason("Cannot keep \"" + gamePath + "\".", 2)};
    }
    const std::string kept = storePath(*expected);
    if (files_.fileExists(kept)) {
        return {*expected, {}};
    }
    files_.removeTemporaries(folder() + "store\\");
    CopyResult copy = files_.copyFile(gamePath, kept, Fingerprint::Compute);
    if (copy.failed()) {
        const std::string failed = copy.side == CopyResult::Side::Source ? gamePath : kept;
        return {{}, withReason("Cannot keep \"" + gamePath + "\": \"" + failed + "\".", copy.error)};
    }
    if (copy.fingerprint != *expected) {
        // The file changed between the two reads: the store names what was copied.
        const std::string actual = storePath(copy.fingerprint);
        std::uint32_t error =
            files_.fileExists(actual) ? files_.removeFile(kept) : files_.moveFile(kept, actual);
        if (error != 0) {
            return {{}, withReason("Cannot keep \"" + gamePath + "\": \"" + actual + "\".", error)};
        }
    }
    return {copy.fingerprint, {}};
}

void LedgerFolder::dropUnneeded(const Ledger& ledger) {
    const std::set<std::string> needed = ledger.neededContents();
    for (const std::string& name : files_.listFiles(folder() + "store")) {
        if (needed.count(name) == 0) {
            files_.removeFile(folder() + "store\\" + name);
        }
    }
}

InstallJournal::InstallJournal(LedgerFolder& folder, std::string car, std::string time)
    : folder_(folder), car_(std::move(car)), time_(std::move(time)) {}

std::string InstallJournal::spelledAsListed(const std::string& gamePath, const std::string& relative) {
    const std::size_t folderEnd = gamePath.find_last_of('\\') + 1;
    const std::string folder = gamePath.substr(0, folderEnd);
    auto listed = listed_.find(pathKey(folder));
    if (listed == listed_.end()) {
        listed = listed_.emplace(pathKey(folder), folder_.files().listFiles(folder)).first;
    }
    const std::string name = gamePath.substr(folderEnd);
    for (const std::string& entry : listed->second) {
        if (equalNoCase(entry, name)) {
            return relative.substr(0, relative.size() - name.size()) + entry;
        }
    }
    return relative;
}

std::string InstallJournal::begin(const InstallPlan& plan) {
    const std::string nothing = ". Nothing was installed";
    if (std::string problem = folder_.prepare(); !problem.empty()) {
        return problem + nothing;
    }
    std::string problem;
    auto ledger = folder_.load(problem);
    if (!ledger) {
        return problem + nothing;
    }
    ledger_ = std::move(*ledger);
    installation_ = ledger_.nextInstallation();
    ledger_.installations.push_back({installation_, car_, time_});

    // One layer for each game file, with its content from before this installation.
    for (const PlanStep& step : plan.steps) {
        if (step.action != PlanStep::Action::Copy || !ledgerKeepsLayersFor(step.to.relative)) {
            continue;
        }
        const std::string key = pathKey(step.to.relative);
        auto found = layerOf_.find(key);
        if (found != layerOf_.end()) {
            auto& rows = ledger_.layers[found->second].rows;
            rows.insert(rows.end(), step.rows.begin(), step.rows.end());
            std::sort(rows.begin(), rows.end());
            rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
            continue;
        }
        LedgerLayer layer;
        layer.installation = installation_;
        layer.rows = step.rows;
        std::sort(layer.rows.begin(), layer.rows.end());
        layer.rows.erase(std::unique(layer.rows.begin(), layer.rows.end()), layer.rows.end());
        layer.wrote = kPendingContent;
        layer.replaced = kNoContent;
        layer.path = step.to.relative;
        // The content itself is kept as the copy replaces it (keptAs): here it is only named.
        const std::string gamePath = plan.path(step.to);
        if (folder_.files().fileExists(gamePath)) {
            auto content = folder_.files().fingerprintFile(gamePath);
            if (!content) {
                return "Cannot keep \"" + gamePath + "\": it cannot be read" + nothing;
            }
            layer.replaced = *content;
            // The file's own spelling, which may differ in case from the plan's: a run cut off
            // between moving the file into the store and putting the new one in its place leaves
            // no file to take it from, and restore must give the name back as it was.
            layer.path = spelledAsListed(gamePath, layer.path);
        }
        paths_[key] = gamePath;
        layerOf_[key] = ledger_.layers.size();
        ledger_.layers.push_back(std::move(layer));
    }
    if (std::string saved = folder_.save(ledger_); !saved.empty()) {
        return saved + nothing;
    }
    return {};
}

std::string InstallJournal::keptAs(const PlanStep& step) {
    auto found = layerOf_.find(pathKey(step.to.relative));
    if (found == layerOf_.end()) {
        return {};
    }
    const std::string& content = ledger_.layers[found->second].replaced;
    if (content == kNoContent || keptContents_.count(content) > 0 ||
        folder_.files().fileExists(folder_.storePath(content))) {
        return {};
    }
    return folder_.storePath(content);
}

void InstallJournal::kept(const PlanStep& step) {
    auto found = layerOf_.find(pathKey(step.to.relative));
    if (found != layerOf_.end()) {
        keptContents_.insert(ledger_.layers[found->second].replaced);
    }
}

std::string InstallJournal::storeOf(const PlanStep& step) {
    auto found = layerOf_.find(pathKey(step.to.relative));
    return found == layerOf_.end() ? std::string()
                                   : folder_.storePath(ledger_.layers[found->second].replaced);
}

void InstallJournal::copied(const PlanStep& step, const std::string& fingerprint) {
    auto found = layerOf_.find(pathKey(step.to.relative));
    if (found != layerOf_.end()) {
        ledger_.layers[found->second].wrote = fingerprint;
    }
}

std::string InstallJournal::end() {
    // A file that no copy reached is as it was: its layer goes. One that is not as it was (its
    // content moved aside and not put back) keeps its layer, so that restore brings it back.
    std::map<std::size_t, std::string> pathOf;
    for (const auto& [key, index] : layerOf_) {
        pathOf[index] = paths_[key];
    }
    std::vector<LedgerLayer> kept;
    for (std::size_t i = 0; i < ledger_.layers.size(); ++i) {
        const LedgerLayer& layer = ledger_.layers[i];
        bool asItWas = true;
        if (layer.installation == installation_ && layer.wrote == kPendingContent) {
            const auto now = folder_.files().fingerprintFile(pathOf[i]);
            asItWas = layer.replaced == kNoContent ? !now : now == layer.replaced;
        }
        if (layer.installation != installation_ || layer.wrote != kPendingContent || !asItWas) {
            kept.push_back(layer);
        }
    }
    ledger_.layers = std::move(kept);
    layerOf_.clear();
    paths_.clear();
    const bool used =
        std::any_of(ledger_.layers.begin(), ledger_.layers.end(),
                    [&](const LedgerLayer& layer) { return layer.installation == installation_; });
    if (!used) {
        std::erase_if(ledger_.installations,
                      [&](const LedgerInstallation& i) { return i.id == installation_; });
    }
    std::string problem = folder_.save(ledger_);
    if (problem.empty()) {
        folder_.dropUnneeded(ledger_);
    }
    return problem;
}

} // namespace obrinex
