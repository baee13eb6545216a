// The ledger's record of one installation (ledger/ledger_folder.h): the journal that the run
// of an installation plan tells of each step, so that the ledger names every change before it
// happens.
#pragma once

#include "install/run_plan.h"
#include "ledger/ledger_folder.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace obrinex {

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
    std::map<std::string, std::size_t> layerOf_;             // file key -> index into ledger_.layers
    std::map<std::string, std::string> paths_;               // file key -> the file's full path
    std::set<std::string> keptContents_;                     // the contents this run moved into the store
    std::map<std::string, std::vector<std::string>> listed_; // folder key -> its files' names
};

} // namespace obrinex
