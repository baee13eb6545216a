/*
 * Finds and removes a game folder's replacement-log rows by the catalogue row number stored as
 * each log row's second sub-item. rowsInLog only reads the log through readLogOnDisk.
 * removeLogRows reads the car list file itself, rewrites it without the matching rows, and then
 * deletes the requested rows' map list files.
 */
#include "carlog/log_rows.h"

#include "base/errors.h"
#include "carlog/car_list.h"
#include "carlog/replacement.h"

#include <algorithm>

namespace obrinex {

int rowOfLogId(const std::string& id) {
    // Only one to three ASCII digits pass, so stoi cannot throw or overflow; "042" gives 42, while
    // "+5", "-1" and "1000" give -1.
    if (id.empty() || id.size() > 3 ||
        !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return -1;
    }
    return std::stoi(id);
}

std::set<int> rowsInLog(FileSystem& files, const std::string& gameDir, const std::set<int>& rows) {
    std::set<int> held;
    for (const CarListRow& row : readLogOnDisk(files, gameDir).rows) {
        // A row with fewer than two sub-items gets -1, which only a requested -1 would match.
        const int id = row.subItems.size() >= 2 ? rowOfLogId(row.subItems[1]) : -1;
        if (rows.count(id) > 0) {
            held.insert(id);
        }
    }
    return held;
}

LogRemoval removeLogRows(FileSystem& files, const std::string& gameDir, const std::set<int>& rows) {
    LogRemoval result;
    const std::string folder = gameDir + "carchanger\\cars\\";
    const std::string path = folder + "carlist.sav";
    if (files.fileExists(path)) {
        std::string bytes;
        if (auto error = files.readFile(path, bytes, FileSharing::Exclusive)) {
            result.error = "Cannot open file \"" + path + "\". " + systemErrorMessage(error);
            return result;
        }
        // Decoded with no code page conversion; the rows are written back below byte for byte.
        auto list = decodeCarList(bytes);
        if (!list || !list->complete) {
            // A log this program cannot read whole is left as it is rather than cut further.
            result.error = "\"carlist.sav\" is " + std::string(list ? "damaged" : "not a ListView file") +
                           "; its rows were left as they are";
            return result;
        }
        std::set<int> removed;
        std::erase_if(list->rows, [&](const CarListRow& row) {
            const int id = row.subItems.size() >= 2 ? rowOfLogId(row.subItems[1]) : -1;
            if (rows.count(id) > 0) {
                removed.insert(id);
                return true;
            }
            return false;
        });
        // The file is rewritten only when a row matched, so a log without these rows keeps its
        // bytes.
        if (!removed.empty()) {
            if (auto error = files.writeFile(path, encodeCarList(list->rows))) {
                result.error = "Cannot create file \"" + path + "\". " + systemErrorMessage(error);
                return result;
            }
        }
        // The std::set leaves the removed rows ascending and free of duplicates, even when several
        // log rows share an ID.
        result.removed.assign(removed.begin(), removed.end());
    }
    // Map list files go for every requested row, including rows without a log row and folders
    // without a car list file; each deletion is attempted, but only the first error is kept.
    for (int row : rows) {
        const std::string mapList = folder + std::to_string(row) + ".txt";
        if (files.fileExists(mapList)) {
            if (auto error = files.removeFile(mapList); error != 0 && result.error.empty()) {
                result.error = "Cannot delete file \"" + mapList + "\". " + systemErrorMessage(error);
            }
        }
    }
    return result;
}

} // namespace obrinex
