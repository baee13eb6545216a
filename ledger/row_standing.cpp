/*
 * Works out how each car row of a ledger stands against the files on disk now, and separately
 * turns a ledger time record into a system clock moment. Layers are taken oldest first, so for
 * each file key the last layer seen is its top layer, whose written content is compared with what
 * `current` returns. For each row, the last layer seen for a file is the row's own. Each row's
 * counts then come from its files' standings and from comparing its own layers with the top ones.
 */
#include "ledger/row_standing.h"

#include "base/paths.h"

#include <algorithm>
#include <map>
#include <set>

namespace obrinex {

std::vector<RowStanding> rowStandings(const Ledger& ledger, const CurrentContent& current) {
    enum class FileStanding { Written, Changed, Missing, Unknown };
    // Each file stands as its top layer says: what Obrinex last wrote there.
    std::map<std::string, const LedgerLayer*> topOf;
    for (const LedgerLayer& layer : ledger.layers) {
        topOf[pathKey(layer.path)] = &layer;
    }
    std::map<std::string, FileStanding> standingOf;
    for (const auto& [key, top] : topOf) {
        FileStanding standing = FileStanding::Unknown;
        // A top layer whose content is still pending stays Unknown, so it adds to neither changed
        // nor missing below.
        if (top->wrote != kPendingContent) {
            const std::optional<std::string> now = current(top->path);
            standing = !now                 ? FileStanding::Missing
                       : *now == top->wrote ? FileStanding::Written
                                            : FileStanding::Changed;
        }
        standingOf[key] = standing;
    }

    // Keyed by row, so the rows come out ascending.
    std::map<int, RowStanding> rows;
    std::map<int, std::set<std::string>> filesOfRow;
    // For each row and file, the latest layer that serves the row: what the row's car wrote.
    std::map<std::pair<int, std::string>, const LedgerLayer*> rowLayer;
    for (const LedgerLayer& layer : ledger.layers) {
        for (int row : layer.rows) {
            rowLayer[{row, pathKey(layer.path)}] = &layer;
            RowStanding& standing = rows[row];
            standing.row = row;
            // Layers come oldest first, so the last one seen is the latest installation's.
            standing.installation.id = layer.installation;
            filesOfRow[row].insert(pathKey(layer.path));
        }
    }
    std::vector<RowStanding> out;
    for (auto& [row, standing] : rows) {
        for (const LedgerInstallation& installation : ledger.installations) {
            // Replaces the bare id with the full installation record; when the ledger has no
            // record of that id, only the id is set.
            if (installation.id == standing.installation.id) {
                standing.installation = installation;
            }
        }
        for (const std::string& key : filesOfRow[row]) {
            const LedgerLayer& top = *topOf[key];
            const LedgerLayer& own = *rowLayer[{row, key}];
            // Taken means the top layer is another layer, wrote other bytes and does not serve
            // this row: if row 3's layer wrote a file and a later layer for row 4 alone wrote
            // other bytes there, row 3 gets taken 1, while the same bytes would not count.
            if (&top != &own && top.wrote != own.wrote &&
                std::find(top.rows.begin(), top.rows.end(), row) == top.rows.end()) {
                ++standing.taken;
                const bool named =
                    std::any_of(standing.takenBy.begin(), standing.takenBy.end(),
                                [&](const LedgerInstallation& i) { return i.id == top.installation; });
                for (const LedgerInstallation& installation : ledger.installations) {
                    if (installation.id == top.installation && !named) {
                        standing.takenBy.push_back(installation);
                    }
                }
            }
            ++standing.files;
            // Changed and missing are judged against the file's top layer, even when another
            // installation's layer is on top.
            standing.changed += standingOf[key] == FileStanding::Changed ? 1 : 0;
            standing.missing += standingOf[key] == FileStanding::Missing ? 1 : 0;
        }
        out.push_back(standing);
    }
    return out;
}

std::optional<std::chrono::system_clock::time_point> parseLedgerTime(std::string_view text) {
    if (!isLedgerTime(text)) {
        return std::nullopt;
    }
    auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    using namespace std::chrono;
    // Digits sit at offsets 0–3, 5–6, 8–9, 11–12, 14–15 and 17–18; only the calendar day is
    // checked, and the hours, minutes and seconds are added to its midnight as counts.
    const year_month_day day{year{number(0, 4)}, month{static_cast<unsigned>(number(5, 2))},
                             std::chrono::day{static_cast<unsigned>(number(8, 2))}};
    if (!day.ok()) {
        return std::nullopt;
    }
    return sys_days{day} + hours{number(11, 2)} + minutes{number(14, 2)} + seconds{number(17, 2)};
}

} // namespace obrinex
