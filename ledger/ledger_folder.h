// The ledger as it is kept in a game folder, under "carchanger\obrinex\": the index
// "ledger.txt" and the store "store\<fingerprint>" of the contents installations replaced,
// each kept once. Every file of it is written through the platform's atomic write. The journal
// that records an installation ahead of its copies is install/install_journal.h; putting rows
// back is ledger/restoration.h.
#pragma once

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

// True for a path below the game folder that the ledger keeps layers for: not the log's, not
// the player's backups.
bool ledgerKeepsLayersFor(const std::string& relative);

} // namespace obrinex
