#include "install/install_journal.h"

#include "base/paths.h"
#include "text/cp1252.h"

#include <algorithm>

namespace obrinex {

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
