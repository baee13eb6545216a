#include "dialogs/stock_cars.h"

#include "app/application.h"
#include "app/dispatch.h"
#include "app/main_window.h"
#include "base/errors.h"
#include "carlog/replacement.h"
#include "ledger/game_folder_lock.h"
#include "ledger/ledger_folder.h"
#include "ledger/restoration.h"

#include <ctime>

namespace obrinex {

namespace {

// A ledger time as the player's clock shows it: "YYYY-MM-DD HH:MM" in local time; "" for none.
std::string localTimeText(const std::optional<std::string>& time) {
    const auto moment = time ? parseLedgerTime(*time) : std::nullopt;
    if (!moment) {
        return "";
    }
    const std::time_t seconds = std::chrono::system_clock::to_time_t(*moment);
    const std::tm* local = std::localtime(&seconds);
    char text[32] = {};
    if (local == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", local) == 0) {
        return "";
    }
    return text;
}

std::string filesText(const RowStanding& standing, const UiText& texts) {
    if (standing.changed == 0 && standing.missing == 0 && standing.taken == 0) {
        return texts.FilesIntactText;
    }
    std::string text;
    if (standing.taken > 0) {
        std::string cars;
        for (const LedgerInstallation& installation : standing.takenBy) {
            cars += (cars.empty() ? "" : ", ") + installation.car;
        }
        text = fillIn(texts.FilesTakenText, {std::to_string(standing.taken), cars});
    }
    if (standing.changed > 0) {
        text +=
            (text.empty() ? "" : ", ") + fillIn(texts.FilesChangedText, {std::to_string(standing.changed)});
    }
    if (standing.missing > 0) {
        text +=
            (text.empty() ? "" : ", ") + fillIn(texts.FilesMissingText, {std::to_string(standing.missing)});
    }
    return text;
}

// A reason as a sentence of a box: with its full stop.
std::string sentence(const std::string& text) {
    return text.empty() || text.back() == '.' ? text : text + ".";
}

// At most this many files are named in a box, so that it fits on the screen.
constexpr std::size_t kNamedFiles = 15;

enum class Reasons { Left, Given };

// The files of a box, one a line, as the ledger names them below the game folder; with their
// reasons when asked.
std::string fileLines(const std::vector<RestoreRefusal>& files, Reasons reasons) {
    std::string text;
    const std::size_t shown = files.size() > kNamedFiles ? kNamedFiles - 1 : files.size();
    for (std::size_t i = 0; i < shown; ++i) {
        text += (i == 0 ? "" : "\r\n") + files[i].path;
        if (reasons == Reasons::Given && !files[i].reason.empty()) {
            text += ": " + sentence(files[i].reason);
        }
    }
    if (shown < files.size()) {
        text += "\r\n... +" + std::to_string(files.size() - shown);
    }
    return text;
}

// What putting back did: the counts, then the files left as they were.
std::string doneText(const RestoreOutcome& outcome, const UiText& texts,
                     const std::vector<std::string>& catalogue) {
    // The cars that are back: the rows whose log rows went, as the drop-down names them.
    std::string text;
    for (int row : outcome.logRows) {
        const std::string stock = row >= 0 && row < static_cast<int>(catalogue.size())
                                      ? catalogue[static_cast<std::size_t>(row)]
                                      : std::to_string(row);
        text += fillIn(texts.CarBackText, {stock}) + "\r\n";
    }
    text +=
        fillIn(texts.PutBackDoneText, {std::to_string(outcome.restored), std::to_string(outcome.removed)});
    if (!outcome.refused.empty()) {
        text += "\r\n" + fillIn(texts.LeftAloneText, {std::to_string(outcome.refused.size())}) + "\r\n" +
                fileLines(outcome.refused, Reasons::Left);
    }
    return text;
}

// The text of the error box when putting back did not go through: the rows another run put back
// meanwhile, or what kept the run from starting, or every file that failed with its reason,
// then what stopped the run, then what was done. "" when it went through.
std::string failureText(const RestoreOutcome& outcome, const UiText& texts,
                        const std::vector<std::string>& catalogue) {
    using Status = RestoreOutcome::Status;
    if (outcome.status == Status::NotHeld) {
        std::string rows;
        for (int row : outcome.notHeld) {
            rows += (rows.empty() ? "" : ", ") + std::to_string(row);
        }
        return "The ledger holds nothing for row " + rows + " any more" + kNothingRestored;
    }
    const bool started = outcome.status != Status::Busy && !outcome.rows.empty();
    if (!started) {
        return outcome.error;
    }
    if (outcome.failed.empty() && outcome.error.empty()) {
        return "";
    }
    std::string text;
    if (!outcome.failed.empty()) {
        text = fillIn(texts.PutBackFailedText, {std::to_string(outcome.failed.size())}) + "\r\n" +
               fileLines(outcome.failed, Reasons::Given) + "\r\n";
    }
    if (!outcome.error.empty()) {
        text += sentence(outcome.error) + "\r\n";
    }
    return text + doneText(outcome, texts, catalogue);
}

} // namespace

StockCarsDialog::StockCarsDialog(MainWindow& mainWindow)
    : mainWindow_(mainWindow), form_(FormId::Form4), label1_(form_.get<Label>("Label1")),
      listView1_(form_.get<ListView>("ListView1")), button1_(form_.get<Button>("Button1")),
      button2_(form_.get<Button>("Button2")) {
    button1_.onClick = [this] { button1Click(); };
    button2_.onClick = [this] { button2Click(); };
    form_.find("Button3")->onClick = [this] { close(); };
    listView1_.onChange = [this] { listView1Change(); };
    applyTexts();
}

void StockCarsDialog::applyTexts() {
    const UiText& texts = mainWindow_.state().uiText;
    form_.setCaption(texts.StockCarsTitleText);
    button1_.setCaption(texts.PutBackMarkedText);
    button2_.setCaption(texts.PutBackAllText);
    form_.find("Button3")->setCaption(texts.CloseText);
    listView1_.setColumns({texts.StockCarColumnText, texts.InstalledCarColumnText,
                           texts.InstalledTimeColumnText, texts.FilesColumnText});
    // The marks stay: only the words change.
    const std::vector<int> marked = listView1_.markedRows();
    showRows();
    for (int row : marked) {
        listView1_.setMarked(row, true);
    }
    listView1Change();
}

void StockCarsDialog::open(const std::string& gameDir) {
    gameDir_ = gameDir;
    if (std::string problem = readList(Wait::AsFinish); !problem.empty()) {
        throw AppError(problem);
    }
    form_.setFocus(&listView1_);
    form_.setVisible(true);
}

std::string StockCarsDialog::readList(Wait wait) {
    standings_.clear();
    if (!gameDir_.empty()) {
        FileSystem& files = mainWindow_.platform_.files;
        // A shared lock waits for a run that is writing, so that the list shows it whole; when the
        // wait ends without the lock, the list is read all the same, since putting back reads the
        // ledger again under the lock.
        LockWaiting waiting;
        waiting.limit = wait == Wait::AsFinish ? mainWindow_.lockWait_ : std::chrono::milliseconds(0);
        Busy* busy = mainWindow_.platform_.busy;
        if (busy != nullptr) {
            waiting.whileWaiting = [busy] { busy->waiting(); };
        }
        const GameFolderLock lock = GameFolderLock::take(files, gameDir_, LockKind::Shared, waiting);
        if (busy != nullptr) {
            busy->done();
        }
        LedgerFolder folder(files, gameDir_);
        std::string problem;
        const std::optional<Ledger> ledger = folder.load(problem);
        if (!ledger) {
            showRows();
            return problem;
        }
        standings_ = rowStandings(*ledger, [&files, this](const std::string& path) {
            return files.fingerprintFile(gameDir_ + path);
        });
        // The main window's list shows the log of the same folder.
        mainWindow_.listView1.rows() =
            MainWindow::listViewRows(readLogOnDisk(files, gameDir_, mainWindow_.platform_.codePage).rows);
    }
    showRows();
    return "";
}

void StockCarsDialog::showRows() {
    const UiText& texts = mainWindow_.state().uiText;
    const std::vector<std::string>& catalogue = mainWindow_.comboBox1.items();
    std::vector<ListViewRow> rows;
    for (const RowStanding& standing : standings_) {
        ListViewRow row;
        row.caption = standing.row >= 0 && standing.row < static_cast<int>(catalogue.size())
                          ? catalogue[static_cast<std::size_t>(standing.row)]
                          : std::to_string(standing.row);
        row.subItems = {standing.installation.car, localTimeText(standing.installation.time),
                        filesText(standing, texts)};
        rows.push_back(std::move(row));
    }
    listView1_.setRows(std::move(rows));
    label1_.setCaption(standings_.empty() ? texts.StockCarsNoneText : texts.StockCarsListText);
    listView1Change();
}

void StockCarsDialog::listView1Change() {
    button1_.setEnabled(!listView1_.markedRows().empty());
    button2_.setEnabled(listView1_.count() > 0);
}

void StockCarsDialog::button1Click() {
    putBack(Which::Marked);
}

void StockCarsDialog::button2Click() {
    putBack(Which::All);
}

void StockCarsDialog::putBack(Which which) {
    Platform& platform = mainWindow_.platform_;
    const UiText& texts = mainWindow_.state().uiText;
    RestoreRequest request;
    request.gameDir = gameDir_;
    // The rows the player sees, even for all of them: a row that another run recorded since the
    // list was read is not put back unseen.
    for (int index = 0; index < listView1_.count(); ++index) {
        if (which == Which::All || listView1_.marked(index)) {
            request.rows.insert(standings_[static_cast<std::size_t>(index)].row);
        }
    }
    // Asked under the lock, before anything is written.
    request.putBackChanged = [&platform, &texts](const std::vector<RestoreRefusal>& changed) {
        return platform.boxes.show(BoxKind::Warning, "Warning",
                                   fillIn(texts.ChangedFilesQuestionText,
                                          {fileLines(changed, Reasons::Left)})) == BoxAnswer::Yes;
    };
    request.waiting.limit = mainWindow_.lockWait_;
    Busy* busy = platform.busy;
    if (busy != nullptr) {
        request.waiting.whileWaiting = [busy] { busy->waiting(); };
    }
    const RestoreOutcome outcome = runRestore(platform.files, request);
    if (busy != nullptr) {
        busy->done();
    }

    // One box says what was done; the handler goes on after an error box of its own, since the
    // list and the main window's log are read again whatever happened.
    const std::vector<std::string>& catalogue = mainWindow_.comboBox1.items();
    if (const std::string failure = failureText(outcome, texts, catalogue); !failure.empty()) {
        platform.boxes.show(BoxKind::Error, mainWindow_.app_.title(), errorBoxText(failure));
    } else {
        platform.boxes.show(BoxKind::Ok, mainWindow_.app_.title(), doneText(outcome, texts, catalogue));
    }
    // A run that kept the folder busy for the whole wait is not waited for twice.
    if (std::string problem = readList(Wait::No); !problem.empty()) {
        throw AppError(problem);
    }
}

void MainWindow::button22Click() {
    app_.stockCarsDialog().open(gameFolder());
}

} // namespace obrinex
