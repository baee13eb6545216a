// How each car row that a game folder's ledger holds stands now, for a list of the rows a
// player can put back: the installation on top for the row, when it began, and how many of
// the row's files are no longer as Obrinex last wrote them. Reads nothing itself.
#pragma once

#include "ledger/ledger.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace obrinex {

struct RowStanding {
    int row = 0;
    // The latest installation with a layer for the row: the car installed over it now.
    LedgerInstallation installation;
    std::size_t files = 0;   // the files with a layer for the row
    std::size_t changed = 0; // of them, those whose content is not what Obrinex last wrote there
    std::size_t missing = 0; // and those Obrinex wrote that are gone
    // Files of the row that an installation over other rows wrote other bytes into since, and
    // the cars of those installations (the cars that hold them now), in the ledger's order.
    std::size_t taken = 0;
    std::vector<LedgerInstallation> takenBy;
};

// One entry for every row the ledger holds, ascending. A file whose last copy was cut off is
// counted neither changed nor missing: it may or may not have been written.
std::vector<RowStanding> rowStandings(const Ledger& ledger, const CurrentContent& current);

// The moment a ledger time record names; nothing when it is no such record.
std::optional<std::chrono::system_clock::time_point> parseLedgerTime(std::string_view text);

} // namespace obrinex
