// The ledger as it is kept in a game folder, under "carchanger\obrinex\": the index
// "ledger.txt" and the store "store\<fingerprint>" of the contents installations replaced,
// each kept once. Every file of it is written through the platform's atomic write. Also the
// journal that records an installation ahead of its copies; putting rows back is
// ledger/restoration.h.
#pragma once

#include "install/run_plan.h"
#include "ledger/ledger.h"
#include "platform/platform.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace obrinex {

class LedgerFolder {
  public:
    // `gameDir` ends with a separator.
    LedgerFolder(FileSystem& files, std::string gameDir);

    std::string folder() const;    // game + "carchanger\obrinex\"
    std::string indexPath() const; // ... + "ledger.txt"
    std::string storePath(const std::string& content) const;

    // The ledger: an empty one when the folder has none; nothing, with `problem` set, when the
    // index cannot be read or is no ledger.
    std::optional<Ledger> load(std::string& problem);
    // Creates the ledger's folders where they are missing; an error text, "" on success.
    std::string prepare();
    // Writes the index; an error text, "" on success.
    std::string save(const Ledger& ledger);
    // Keeps the content of a game file in the store; its fingerprint, or an error text.
    struct Kept {
        std::string content;
        std::string error;
    };
    Kept keep(const std::string& gamePath);
    // Removes what the store holds that the ledger no longer needs.
    void dropUnneeded(const Ledger& ledger);

    FileSystem& files() { return files_; }
    const std::string& gameDir() const { return gameDir_; }

  private:
    FileSystem& files_;
    std::string gameDir_;
};

// Records one installation in the ledger: each game file the plan creates or replaces gets a
// layer naming its content before the installation, all before the first game file is
// replaced; each content is moved into the store as its file is replaced. `time`
// is when the installation began, as ledgerTime writes it.
class InstallJournal : public RunJournal {
  public:
    InstallJournal(LedgerFolder& folder, std::string car, std::string time);

    std::string begin(const InstallPlan& plan) override;
    std::string keptAs(const PlanStep& step) override;
    void kept(const PlanStep& step) override;
    std::string storeOf(const PlanStep& step) override;
    void copied(const PlanStep& step, const std::string& fingerprint) override;
    std::string end() override;

  private:
    // `relative` with its last name spelled as the folder of `gamePath` lists it.
    std::string spelledAsListed(const std::string& gamePath, const std::string& relative);

    LedgerFolder& folder_;
    std::string car_;
    std::string time_;
    Ledger ledger_;
    std::uint64_t installation_ = 0;
    std::map<std::string, std::size_t> layerOf_; // file key -> index into ledger_.layers
    std::map<std::string, std::string> paths_;   // file key -> the file's full path
    std::set<std::string> keptContents_;         // the contents this run moved into the store
    std::map<std::string, std::vector<std::string>> listed_; // folder key -> its files' names
};

// True for a path below the game folder that the ledger keeps layers for: not the log's, not
// the player's backups.
bool ledgerKeepsLayersFor(const std::string& relative);

} // namespace obrinex
