/*
 * Reads, reports on and writes a game folder's replacement log under carchanger\cars.
 * readCarListFile decodes carlist.sav, converts the car names from the given code page, and
 * classes the file as Missing, NotALog, Damaged or Whole; carListMessage turns that state into the
 * wizard's text. recordReplacement takes rows already read, creates the folders, writes a map list
 * file per recorded row, and updates or appends log rows. It then checks the format's limits and
 * writes the whole car list file with captions back in the code page. plannedLogRows predicts the
 * same add-or-update outcome without touching the disk.
 */
#include "carlog/replacement.h"

#include "base/errors.h"
#include "carlog/car_list.h"
#include "catalogue/target_files.h"
#include "package/descriptor.h"
#include "text/cp1252.h"

#include <algorithm>
#include <optional>

namespace obrinex {

namespace {

// A log row's ID as the runtime reads an integer: an optional sign and decimal digits;
// nothing when it is none.
std::optional<int> parseRowId(const std::string& text) {
    // One leading sign is skipped; at most ten digits are accepted, so the value fits in a long
    // long before the range check.
    std::size_t digits = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    long long value = 0;
    bool valid = digits < text.size() && text.size() - digits <= 10;
    for (std::size_t i = digits; valid && i < text.size(); ++i) {
        valid = text[i] >= '0' && text[i] <= '9';
        value = value * 10 + (text[i] - '0');
    }
    // text[0] is safe here because valid needs a digit after any sign; negatives get one more:
    // "-2147483648" passes, "2147483648" does not.
    if (!valid || value > 2147483647LL + (text[0] == '-' ? 1 : 0)) {
        return std::nullopt;
    }
    return static_cast<int>(text[0] == '-' ? -value : value);
}

int readRowId(const std::string& text) {
    if (auto id = parseRowId(text)) {
        return *id;
    }
    // Throws AppError with the text quoted.
    throw AppError("'" + text + "' is not a valid integer value");
}

// Sub-item 2 of a log row, the replaced row's ID.
const std::string& rowId(const CarListRow& row) {
    if (row.subItems.size() < 2) {
        // The index in the message is 0 for a row with no sub-items and 1 for a row with one.
        throw AppError("List index out of bounds (" + std::to_string(row.subItems.size() < 1 ? 0 : 1) + ")");
    }
    return row.subItems[1];
}

const std::string& catalogueText(const LogChoice& choice, int row) {
    // Static, so a row outside the catalogue gets a reference to an empty string that stays valid.
    static const std::string none;
    return row >= 0 && static_cast<std::size_t>(row) < choice.catalogue.size()
               ? choice.catalogue[static_cast<std::size_t>(row)]
               : none;
}

// `parent` ends with a separator.
void ensureFolder(FileSystem& files, const std::string& parent, const std::string& name) {
    const std::string path = parent + name;
    if (files.directoryExists(path)) {
        return;
    }
    // An existing folder is left alone; only a newly created one has its parent synced.
    if (auto error = files.createDirectory(path)) {
        throw IoError(error);
    }
    // The log saved into it is durable only once the folder's own entry is.
    if (auto error = files.syncFolders({parent})) {
        throw IoError(error);
    }
}

void saveMapList(FileSystem& files, const std::string& gameDir, int row, const std::vector<std::string>& maps,
                 unsigned codePage) {
    std::string content;
    for (const auto& line : maps) {
        // Each line is converted to the code page and ends in CRLF, the last one included.
        content += packageBytesOfText(line, codePage) + "\r\n";
    }
    const std::string path = gameDir + "carchanger\\" + "cars\\" + std::to_string(row) + ".txt";
    if (auto error = files.writeFile(path, content)) {
        throw AppError("Cannot create file \"" + path + "\". " + systemErrorMessage(error));
    }
}

} // namespace

std::string carListPath(const std::string& gameDir) {
    return gameDir + "carchanger\\cars\\carlist.sav";
}

LogOnDisk readLogOnDisk(FileSystem& files, const std::string& gameDir, unsigned codePage) {
    return readCarListFile(files, carListPath(gameDir), codePage);
}

LogOnDisk readCarListFile(FileSystem& files, const std::string& path, unsigned codePage) {
    LogOnDisk log;
    // No file means a Missing log with no rows, and no error.
    if (!files.fileExists(path)) {
        return log;
    }
    std::string bytes;
    // Read exclusively; a failed read throws instead of returning a state.
    if (auto error = files.readFile(path, bytes, FileSharing::Exclusive)) {
        throw AppError("Cannot open file \"" + path + "\". " + systemErrorMessage(error));
    }
    auto list = decodeCarList(bytes);
    if (!list) {
        log.state = LogOnDisk::State::NotALog;
        return log;
    }
    log.state = list->complete ? LogOnDisk::State::Whole : LogOnDisk::State::Damaged;
    log.rows = std::move(list->rows);
    for (CarListRow& row : log.rows) {
        // Only captions are converted; the sub-items stay as the file stores them.
        row.caption = textOfPackageBytes(row.caption, codePage);
    }
    return log;
}

std::optional<std::string> carListMessage(LogOnDisk::State state, const std::string& path) {
    // The name is what follows the last backslash or colon: "C:carlist.sav" gives "carlist.sav".
    const auto slash = path.find_last_of("\\:");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    switch (state) {
    case LogOnDisk::State::Missing:
        return "File \"" + name + "\" does not exist!";
    case LogOnDisk::State::NotALog:
        return "\"" + name + "\" is not a ListView file!";
    case LogOnDisk::State::Damaged:
        // The rows stored whole before the damage are kept; the file stays as it is until the
        // next recording writes a whole one.
        return "\"" + name + "\" is damaged; only the rows before the damage were read!";
    case LogOnDisk::State::Whole:
        break;
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> readMapList(FileSystem& files, const std::string& gameDir,
                                                    const std::string& id, unsigned codePage) {
    // The bookkeeping names a map list file by the row's number, which has at most three digits.
    if (id.empty() || id.size() > 3 ||
        !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const std::string path = gameDir + "carchanger\\cars\\" + id + ".txt";
    std::string content;
    // A missing file and a failed read both give nothing.
    if (!files.fileExists(path) || files.readFile(path, content) != 0) {
        return std::nullopt;
    }
    std::vector<std::string> lines = splitDescriptorLines(content);
    for (std::string& line : lines) {
        line = textOfPackageBytes(line, codePage);
    }
    return lines;
}

std::vector<RecordedRow> plannedLogRows(const std::vector<CarListRow>& log, const LogChoice& choice) {
    std::vector<RecordedRow> planned;
    for (int row : choice.rows) {
        // Skips the same rows that recordReplacement skips for a Multiple choice.
        if (choice.kind == LogChoice::Kind::Multiple && !isCarRow(row)) {
            continue;
        }
        const std::string text = std::to_string(row);
        bool update = false;
        for (const CarListRow& logRow : log) {
            if (logRow.subItems.size() < 2) {
                continue;
            }
            const std::string& id = logRow.subItems[1];
            // Single compares numerically, so an ID of "07" or "+7" matches row 7; Multiple
            // compares the text without case against the decimal, where "07" does not match 7.
            update = update ||
                     (choice.kind == LogChoice::Kind::Single ? parseRowId(id) == row : equalNoCase(id, text));
        }
        planned.push_back({row, choice.car, catalogueText(choice, row), update});
    }
    return planned;
}

std::vector<RecordedRow> recordReplacement(FileSystem& files, const std::string& gameDir,
                                           std::vector<CarListRow>& log, const LogChoice& choice) {
    std::vector<RecordedRow> recorded;
    // Both folders exist before any file is written.
    ensureFolder(files, gameDir, "carchanger");
    ensureFolder(files, gameDir + "carchanger\\", "cars");
    if (choice.kind == LogChoice::Kind::Single) {
        const int row = choice.rows.front();
        // For a single row the map list file is written before the log changes in memory.
        saveMapList(files, gameDir, row, choice.maps, choice.codePage);
        bool found = false;
        for (auto& logRow : log) {
            // Every log row with this ID gets the new caption, not just the first; an ID that is
            // no integer throws partway, leaving earlier captions changed.
            if (readRowId(rowId(logRow)) == row) {
                logRow.caption = choice.car;
                found = true;
            }
        }
        if (!found) {
            // A new row holds the car as caption, the catalogue text and the decimal row as
            // sub-items, and image index 0.
            log.push_back({choice.car, {catalogueText(choice, row), std::to_string(row)}, 0});
        }
        recorded.push_back({row, choice.car, catalogueText(choice, row), found});
    } else {
        // IDs are collected before anything is appended, so the search below sees only rows read
        // from the disk; a log row with fewer than two sub-items throws here, before any caption
        // or map list changes.
        std::vector<std::string> ids;
        for (const auto& logRow : log) {
            ids.push_back(rowId(logRow));
        }
        for (int row : choice.rows) {
            const std::string text = std::to_string(row);
            int position = -1;
            // Only the first log row with a matching ID is updated.
            for (std::size_t i = 0; i < ids.size() && position < 0; ++i) {
                if (equalNoCase(ids[i], text)) {
                    position = static_cast<int>(i);
                }
            }
            // A decimal from std::to_string always parses, so readRowId cannot throw here.
            if (!isCarRow(readRowId(text))) {
                continue;
            }
            if (position >= 0) {
                log[static_cast<std::size_t>(position)].caption = choice.car;
            } else {
                log.push_back({choice.car, {catalogueText(choice, row), text}, 0});
            }
            recorded.push_back({row, choice.car, catalogueText(choice, row), position >= 0});
            // The map list is written after the in-memory update, so a failed write leaves this
            // row already in `log`.
            saveMapList(files, gameDir, row, choice.maps, choice.codePage);
        }
    }
    // A log that the format cannot hold is refused whole rather than saved cut.
    const std::string path = carListPath(gameDir);
    // Checked before encoding, so a log over the limits fails with this message instead of
    // encodeCarList's std::length_error.
    if (auto problem = carListLimitProblem(log)) {
        throw AppError("Cannot save file \"" + path + "\". " + *problem);
    }
    // The car names go back in the code page they were read in; the program's texts as they are.
    std::string bytes;
    // For Windows-1252 the captions are encoded unchanged; otherwise a converted copy is encoded,
    // so `log` keeps the texts as the caller holds them.
    if (choice.codePage == kWindows1252) {
        bytes = encodeCarList(log);
    } else {
        std::vector<CarListRow> rows = log;
        for (CarListRow& row : rows) {
            row.caption = packageBytesOfText(row.caption, choice.codePage);
        }
        bytes = encodeCarList(rows);
    }
    // The whole file goes out in one write, after all map lists.
    if (auto error = files.writeFile(path, bytes)) {
        throw AppError("Cannot create file \"" + path + "\". " + systemErrorMessage(error));
    }
    return recorded;
}

} // namespace obrinex
