/*
 * Holds the ledger's text form and the rules that work on it. encodeLedger writes a header, a
 * commented legend, every installation record with its optional #time record, and then every layer
 * record. decodeLedger reads these back line by line and accepts a layer only when its
 * installation was declared on an earlier line. planRestore, verifyLedger and standingOf all group
 * layers into per-file stacks by pathKey. They read the file's present fingerprint only through
 * the CurrentContent callback, so a model can stand in for the folder; planRestore changes only
 * its own copy of the ledger.
 */
#include "ledger/ledger.h"

#include "base/paths.h"
#include "platform/fingerprint.h"
#include "text/cp1252.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace obrinex {

namespace {

// The first line must be exactly this text, or decodeLedger refuses the whole file.
constexpr std::string_view kHeader = "obrinex ledger 1";
// The time record looks like a comment to the readers from before it, which refuse any record
// they do not know, so that an older Obrinex (packages carry their own) still reads the ledger.
constexpr std::string_view kTimeRecord = "#time";

// At most 18 digits keeps every accepted number below 10^18, so the later std::stoull and
// std::stoi calls cannot overflow.
bool isNumber(std::string_view text) {
    return !text.empty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Splits off the next blank-separated word of `rest`.
std::string_view nextWord(std::string_view& rest) {
    auto blank = rest.find(' ');
    std::string_view word = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    return word;
}

// Example: "3,5,7" gives {3,5,7}. An empty text gives no rows and is refused. An empty piece or
// one longer than three digits is refused, as is "5,3", since rows must not descend; "3,3" passes
// is_sorted.
std::optional<std::vector<int>> parseRows(std::string_view text) {
    std::vector<int> rows;
    while (!text.empty()) {
        std::string_view row = text.substr(0, text.find(','));
        // The min covers the last piece: there is no comma after it, so row.size() + 1 would be
        // one past the end.
        text.remove_prefix(std::min(text.size(), row.size() + 1));
        if (!isNumber(row) || row.size() > 3) {
            return std::nullopt;
        }
        rows.push_back(std::stoi(std::string(row)));
    }
    if (rows.empty() || !std::is_sorted(rows.begin(), rows.end())) {
        return std::nullopt;
    }
    return rows;
}

// The number of the digits text[from, from + count); -1 when one of them is no digit.
int digits(std::string_view text, std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

std::string ledgerTime(std::chrono::system_clock::time_point moment) {
    using namespace std::chrono;
    // floor drops any fraction of a second and rounds toward the past, so `clock`, the time since
    // midnight UTC, is never negative, even before 1970.
    const auto second = floor<seconds>(moment);
    const auto day = floor<days>(second);
    const year_month_day date{day};
    const hh_mm_ss clock{second - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

// The fixed positions fit only "YYYY-MM-DDTHH:MM:SSZ". The range checks leave the day's upper
// bound to year_month_day::ok, which refuses "2025-02-30T00:00:00Z" although 30 passes the day >=
// 1 check.
bool isLedgerTime(std::string_view text) {
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return false;
    }
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59) {
        return false;
    }
    return std::chrono::year_month_day{std::chrono::year{year},
                                       std::chrono::month{static_cast<unsigned>(month)},
                                       std::chrono::day{static_cast<unsigned>(day)}}
        .ok();
}

// The pointers point into `layers` and are valid only until that vector next changes size. The
// result is empty for a path no layer names.
std::vector<LedgerLayer*> Ledger::layersOf(const std::string& path) {
    std::vector<LedgerLayer*> found;
    const std::string key = pathKey(path);
    for (auto& layer : layers) {
        if (pathKey(layer.path) == key) {
            found.push_back(&layer);
        }
    }
    return found;
}

// A file named with different spellings that pathKey treats as equal appears once, under the
// spelling of its first layer.
std::vector<std::string> Ledger::files() const {
    std::vector<std::string> paths;
    std::set<std::string> seen;
    for (const auto& layer : layers) {
        if (seen.insert(pathKey(layer.path)).second) {
            paths.push_back(layer.path);
        }
    }
    return paths;
}

std::set<int> Ledger::rows() const {
    std::set<int> all;
    for (const auto& layer : layers) {
        all.insert(layer.rows.begin(), layer.rows.end());
    }
    return all;
}

std::set<std::string> Ledger::neededContents() const {
    std::set<std::string> needed;
    for (const auto& layer : layers) {
        // kNoContent stands for no file at all, so there is nothing for the store to keep.
        if (layer.replaced != kNoContent) {
            needed.insert(layer.replaced);
        }
    }
    return needed;
}

// One above the highest ID, and at least 1: IDs {2, 7} give 8, and no installations give 1.
std::uint64_t Ledger::nextInstallation() const {
    std::uint64_t next = 1;
    for (const auto& installation : installations) {
        next = std::max(next, installation.id + 1);
    }
    return next;
}

std::string encodeLedger(const Ledger& ledger) {
    // CR LF ends a line, as the system's editor writes it; a reader takes one CR before the LF
    // as part of the line end, so a text that itself ends with a CR reads back whole.
    std::string text = std::string(kHeader) + "\r\n";
    // The legend lines begin with "#", so decodeLedger skips them. "# #time" splits into the word
    // "#", so it is read as a comment and not as a time record.
    text += "# installation ID CAR\r\n# #time INSTALLATION UTC\r\n# layer INSTALLATION ROWS WROTE REPLACED "
            "PATH\r\n";
    for (const auto& installation : ledger.installations) {
        const std::string id = std::to_string(installation.id);
        text += "installation " + id + " " + installation.car + "\r\n";
        // A time that isLedgerTime refuses is left out, so a written ledger never holds a time
        // record that decodeLedger would ignore.
        if (installation.time && isLedgerTime(*installation.time)) {
            text += std::string(kTimeRecord) + " " + id + " " + *installation.time + "\r\n";
        }
    }
    // All installations come before all layers because decodeLedger refuses a layer whose
    // installation it has not yet read.
    for (const auto& layer : ledger.layers) {
        std::string rows;
        for (int row : layer.rows) {
            if (!rows.empty()) {
                rows += ',';
            }
            rows += std::to_string(row);
        }
        // Single blanks separate the fields. The path comes last, so blanks inside it survive,
        // because decodeLedger takes the rest of the line as the path. wrote and replaced must
        // contain no blank.
        text += "layer " + std::to_string(layer.installation) + " " + rows + " " + layer.wrote + " " +
                layer.replaced + " " + layer.path + "\r\n";
    }
    return text;
}

std::optional<Ledger> decodeLedger(std::string_view text, std::string* problem) {
    auto fail = [&](const std::string& why) -> std::optional<Ledger> {
        if (problem != nullptr) {
            *problem = why;
        }
        return std::nullopt;
    };
    Ledger ledger;
    std::set<std::uint64_t> ids;
    std::size_t number = 0;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        ++number;
        const std::string where = "line " + std::to_string(number);
        // number counts every line, the header included, so the "line N" text in a problem matches
        // the file's own line numbers.
        if (number == 1) {
            if (line != kHeader) {
                return fail("it does not begin with \"" + std::string(kHeader) + "\"");
            }
            continue;
        }
        std::string_view rest = line;
        const std::string_view kind = nextWord(rest);
        // This test must come before the comment test below, because a time record begins with
        // "#". A malformed time record is skipped like a comment.
        if (kind == kTimeRecord) {
            // Anything else of this shape is a comment, as it is to the readers from before.
            const std::string_view id = nextWord(rest);
            if (isNumber(id) && isLedgerTime(rest)) {
                // Only installations already read can take the time. A record for an unknown ID
                // changes nothing, and a second record for the same ID overwrites the first.
                for (auto& installation : ledger.installations) {
                    if (installation.id == std::stoull(std::string(id))) {
                        installation.time = std::string(rest);
                    }
                }
            }
            continue;
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (kind == "installation") {
            const std::string_view id = nextWord(rest);
            // An ID that repeats an earlier installation's ID is refused as well as one that is no
            // number.
            if (!isNumber(id) || !ids.insert(std::stoull(std::string(id))).second) {
                return fail(where + " has no installation number of its own");
            }
            // The car is the rest of the line; it may be empty or contain blanks.
            ledger.installations.push_back({std::stoull(std::string(id)), std::string(rest), std::nullopt});
        } else if (kind == "layer") {
            LedgerLayer layer;
            const std::string_view id = nextWord(rest);
            // Every field is split off before any check. A short line gives empty words, which
            // fail the checks below, so the checks' order decides only which problem text is
            // reported.
            auto rows = parseRows(nextWord(rest));
            layer.wrote = std::string(nextWord(rest));
            layer.replaced = std::string(nextWord(rest));
            layer.path = std::string(rest);
            if (!isNumber(id) || ids.count(std::stoull(std::string(id))) == 0) {
                return fail(where + " names no installation");
            }
            if (!rows || layer.path.empty() ||
                !(isFingerprint(layer.wrote) || layer.wrote == kPendingContent) ||
                !(isFingerprint(layer.replaced) || layer.replaced == kNoContent)) {
                return fail(where + " is no layer");
            }
            layer.installation = std::stoull(std::string(id));
            layer.rows = std::move(*rows);
            ledger.layers.push_back(std::move(layer));
        } else {
            return fail(where + " is neither an installation nor a layer");
        }
    }
    // number is zero only for an empty text. A header alone gives a ledger with nothing in it and
    // no problem.
    if (number == 0) {
        return fail("it is empty");
    }
    return ledger;
}

RestorePlan planRestore(const Ledger& ledger, const std::set<int>& rows, const CurrentContent& current,
                        bool force) {
    RestorePlan plan;
    // Work on a copy; layers are addressed by their index into it.
    Ledger after = ledger;
    std::vector<bool> dropped(after.layers.size(), false);
    // `order` keeps the files in the order of their first layer, so the steps and refusals come
    // out in ledger order and not in pathKey order.
    std::map<std::string, std::vector<std::size_t>> stacks;
    std::vector<std::string> order;
    for (std::size_t i = 0; i < after.layers.size(); ++i) {
        auto [it, fresh] = stacks.try_emplace(pathKey(after.layers[i].path));
        if (fresh) {
            order.push_back(it->first);
        }
        it->second.push_back(i);
    }

    for (const std::string& key : order) {
        const std::vector<std::size_t>& stack = stacks[key];
        // A file none of whose layers serves a row in `rows` is left exactly as it is.
        const bool touched = std::any_of(stack.begin(), stack.end(), [&](std::size_t i) {
            const auto& served = after.layers[i].rows;
            return std::any_of(served.begin(), served.end(), [&](int row) { return rows.count(row) > 0; });
        });
        if (!touched) {
            continue;
        }
        // The stack as it will be: rows taken out, empty layers dropped, each dropped layer's
        // replaced content passed to the layer above it.
        std::vector<LedgerLayer> layers;
        std::vector<bool> gone;
        // carry holds the replaced content of the lowest layer in the current run of dropped
        // layers until a kept layer above takes it. Example: stack A (replaced none, rows {1}), B
        // (replaced fA, rows {2}), C (rows {1,2}). Taking out {2} drops B, carry becomes fA, and
        // C's replaced becomes fA.
        std::optional<std::string> carry;
        for (std::size_t i : stack) {
            LedgerLayer layer = after.layers[i];
            std::erase_if(layer.rows, [&](int row) { return rows.count(row) > 0; });
            if (layer.rows.empty()) {
                // Only the first dropped layer of a run sets carry, because the lowest layer of
                // the run holds the oldest content.
                if (!carry) {
                    carry = layer.replaced;
                }
                gone.push_back(true);
            } else {
                if (carry) {
                    layer.replaced = *carry;
                    carry.reset();
                }
                gone.push_back(false);
            }
            layers.push_back(std::move(layer));
        }
        const LedgerLayer& top = after.layers[stack.back()];
        // A carry left after the loop means the top layer was dropped. The file must then hold
        // what was there before the lowest dropped layer of that top run: what the highest kept
        // layer wrote, or the original content when every layer went.
        if (carry) {
            // The top layer goes: the file gets the content below it.
            const std::optional<std::string> now = current(top.path);
            const bool pending = top.wrote == kPendingContent;
            const bool same = now && *now == top.wrote;
            // wanted means the file already holds its end content: missing when that content is
            // kNoContent, otherwise the same fingerprint.
            const bool wanted = (*carry == kNoContent) ? !now : (now && *now == *carry);
            if (!wanted && !pending && !same && !force) {
                plan.refused.push_back(
                    {top.path, now ? "changed since Obrinex wrote it" : "removed since Obrinex wrote it"});
                // The continue skips writing the new stack back, so a refused file keeps all its
                // layers and rows in plan.after.
                continue;
            }
            // When the file already holds the wanted content, no step is needed, but the stack
            // still changes below.
            if (!wanted) {
                if (*carry == kNoContent) {
                    plan.steps.push_back({RestoreStep::Action::Remove, top.path, {}});
                } else {
                    plan.steps.push_back({RestoreStep::Action::Restore, top.path, *carry});
                }
            }
        }
        // The new stack goes back at the same indices, so the layers of different files keep their
        // order relative to one another.
        for (std::size_t n = 0; n < stack.size(); ++n) {
            after.layers[stack[n]] = layers[n];
            dropped[stack[n]] = gone[n];
        }
    }

    std::vector<LedgerLayer> kept;
    std::set<std::uint64_t> used;
    for (std::size_t i = 0; i < after.layers.size(); ++i) {
        if (!dropped[i]) {
            used.insert(after.layers[i].installation);
            kept.push_back(std::move(after.layers[i]));
        }
    }
    after.layers = std::move(kept);
    // An installation left with no layer is removed. Installations outside the touched stacks keep
    // their layers, so they stay.
    std::erase_if(after.installations, [&](const LedgerInstallation& i) { return used.count(i.id) == 0; });
    plan.after = std::move(after);
    return plan;
}

Verification verifyLedger(const Ledger& ledger, const CurrentContent& current) {
    Verification result;
    // A copy is taken because layersOf is not const. files() lists each file once, so each file is
    // checked at most once, against its top layer only.
    Ledger copy = ledger;
    for (const std::string& path : copy.files()) {
        const LedgerLayer& top = *copy.layersOf(path).back();
        // A layer whose copy was cut off may or may not have reached the file.
        if (top.wrote == kPendingContent) {
            continue;
        }
        const std::optional<std::string> now = current(top.path);
        if (!now) {
            result.missing.push_back(top.path);
        } else if (*now != top.wrote) {
            result.changed.push_back(top.path);
        }
    }
    return result;
}

std::size_t InstallationStanding::count(FileState state) const {
    return static_cast<std::size_t>(std::count_if(
        files.begin(), files.end(), [&](const InstalledFile& file) { return file.state == state; }));
}

std::vector<InstallationStanding> standingOf(const Ledger& ledger, const CurrentContent& current) {
    std::vector<InstallationStanding> standings;
    std::map<std::uint64_t, std::size_t> index;
    for (const auto& installation : ledger.installations) {
        index[installation.id] = standings.size();
        standings.push_back(InstallationStanding{installation, {}, {}});
    }
    // The layer above each layer of the same file, if any.
    std::map<std::string, std::size_t> lastOf;
    // above[i] is the index of the next layer of the same file. Example: layers 0 and 2 name "a"
    // and layer 1 names "b"; then above[0] is 2, and lastOf ends at 2 for "a" and at 1 for "b",
    // each file's top layer.
    std::vector<std::optional<std::size_t>> above(ledger.layers.size());
    for (std::size_t i = 0; i < ledger.layers.size(); ++i) {
        auto [it, fresh] = lastOf.try_emplace(pathKey(ledger.layers[i].path), i);
        if (!fresh) {
            above[it->second] = i;
            it->second = i;
        }
    }
    for (std::size_t i = 0; i < ledger.layers.size(); ++i) {
        const LedgerLayer& layer = ledger.layers[i];
        auto found = index.find(layer.installation);
        // A layer naming an installation the ledger does not list has no standing to join.
        // decodeLedger refuses such layers, but a ledger built in memory may hold them.
        if (found == index.end()) {
            continue;
        }
        InstallationStanding& standing = standings[found->second];
        InstalledFile file;
        file.path = layer.path;
        if (above[i]) {
            file.state = FileState::Overwritten;
            file.overwrittenBy = ledger.layers[*above[i]].installation;
            const LedgerLayer& top = ledger.layers[lastOf[pathKey(layer.path)]];
            file.heldBy = top.installation;
            // A pending layer never counts as the same bytes, even when the top layer is pending
            // too.
            file.sameBytes = layer.wrote != kPendingContent && top.wrote == layer.wrote;
        } else if (layer.wrote == kPendingContent) {
            file.state = FileState::Unfinished;
        } else {
            const std::optional<std::string> now = current(layer.path);
            file.state = !now                  ? FileState::Missing
                         : *now == layer.wrote ? FileState::Intact
                                               : FileState::Changed;
        }
        standing.files.push_back(std::move(file));
        // A layer's rows are collected here even when the layer is overwritten. The sort and
        // unique below make them ascending and distinct.
        standing.rows.insert(standing.rows.end(), layer.rows.begin(), layer.rows.end());
    }
    for (auto& standing : standings) {
        std::sort(standing.rows.begin(), standing.rows.end());
        standing.rows.erase(std::unique(standing.rows.begin(), standing.rows.end()), standing.rows.end());
    }
    return standings;
}

} // namespace obrinex
