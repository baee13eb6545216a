// Recording an installation in a game folder's replacement log: the car list file
// "carchanger\cars\carlist.sav" read as it is on the disk, a row added for each replaced car
// (or its caption updated where the log has a row of that ID), a map list file "N.txt" for
// each, and the car list file written whole; and the log read back as start-up shows it, with
// the wizard's messages for a file it cannot read whole and each row's map list. Knows nothing
// of windows; the caller holds the game folder's lock.
#pragma once

#include "carlog/car_list.h"
#include "platform/platform.h"
#include "text/code_pages.h"

#include <optional>
#include <string>
#include <vector>

namespace obrinex {

// The log's rows as a run finds them on the disk.
struct LogOnDisk {
    enum class State {
        Missing, // no car list file: an empty log
        Whole,   // every row read
        Damaged, // the file ended early: the rows stored whole before the damage
        NotALog, // no "LVF" file: an empty log, which the next recording replaces
    };
    State state = State::Missing;
    std::vector<CarListRow> rows;
};

// The car list file of a game folder ("" when `gameDir` is): "...\carchanger\cars\carlist.sav".
std::string carListPath(const std::string& gameDir);

// Reads the log; throws AppError when the file exists and cannot be read. The rows' car names
// (which packages brought) are read in the system's code page `codePage` (text/code_pages.h);
// the other texts are the program's own.
LogOnDisk readLogOnDisk(FileSystem& files, const std::string& gameDir, unsigned codePage = kWindows1252);
// The same for the car list file at `path`.
LogOnDisk readCarListFile(FileSystem& files, const std::string& path, unsigned codePage = kWindows1252);

// The wizard's message (its "I/O Error" box) for the car list file at `path` read as `state`:
// missing, not a car list file, or damaged; nothing for a whole one.
std::optional<std::string> carListMessage(LogOnDisk::State state, const std::string& path);

// The names in the map list file of the log row whose ID is `id`, in order; nothing when the ID
// is no row number or the row has no such file (or it cannot be read). Read in `codePage`.
std::optional<std::vector<std::string>> readMapList(FileSystem& files, const std::string& gameDir,
                                                    const std::string& id, unsigned codePage = kWindows1252);

// What a run records, as the wizard's choice page gives it.
struct LogChoice {
    enum class Kind {
        Single,   // the one row of the drop-down list; its log row is found by its number
        Multiple, // the rows marked in the multi-selection list, header and blank rows among them
    };
    Kind kind = Kind::Single;
    std::vector<int> rows;              // Single: one row; Multiple: the marked rows, ascending
    std::string car;                    // the new car's name
    std::vector<std::string> catalogue; // the catalogue's rows in the language of the moment
    std::vector<std::string> maps;      // the lines of each map list file
    // The system's code page, in which the car names of the log (the new one and those read from
    // it) and the map list files are written, as the log was read.
    unsigned codePage = kWindows1252;
};

// A log row the run records: new, or an update of the caption of a row of that ID.
struct RecordedRow {
    int row = -1;
    std::string car;
    std::string replaced;
    bool update = false;
};

// The log rows a recording would add or update, without writing; throws AppError for a log
// row whose ID cannot be read, as the recording itself would.
std::vector<RecordedRow> plannedLogRows(const std::vector<CarListRow>& log, const LogChoice& choice);

// Records the choice into `log` (the rows read from the disk) and writes the map list files
// and the car list file, in the wizard's order. Throws AppError (IoError for a folder) with the
// wizard's text when a file cannot be written; `log` then holds what was recorded so far.
std::vector<RecordedRow> recordReplacement(FileSystem& files, const std::string& gameDir,
                                           std::vector<CarListRow>& log, const LogChoice& choice);

} // namespace obrinex
