#include "dialogs/stock_cars.h"

#include "app/application.h"
#include "app/main_window.h"
#include "base/errors.h"
#include "carlog/replacement.h"
#include "ledger/game_folder_lock.h"
#include "ledger/ledger_folder.h"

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
    if (standing.changed == 0 && standing.missing == 0) {
        return texts.FilesIntactText;
    }
    std::string text;
    if (standing.changed > 0) {
        text = fillIn(texts.FilesChangedText, {std::to_string(standing.changed)});
    }
    if (standing.missing > 0) {
        text += (text.empty() ? "" : ", ") + fillIn(texts.FilesMissingText, {std::to_string(standing.missing)});
    }
    return text;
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
    listView1_.setColumns({texts.StockCarColumnText, texts.InstalledCarColumnText, texts.InstalledTimeColumnText,
                           texts.FilesColumnText});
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
    if (std::string problem = readList(); !problem.empty()) {
        throw AppError(problem);
    }
    form_.setFocus(&listView1_);
    form_.setVisible(true);
}

std::string StockCarsDialog::readList() {
    standings_.clear();
    if (!gameDir_.empty()) {
        FileSystem& files = mainWindow_.platform_.files;
        // Read beside other readers, after a run that writes: a lock that is not had only means
        // the list may show a run half done, which the put back reads again under the lock.
        LockWaiting waiting;
        waiting.limit = mainWindow_.lockWait_;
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
        mainWindow_.listView1.rows() = readLogOnDisk(files, gameDir_).rows;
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
    (void)which;
}

void MainWindow::button22Click() {
    app_.stockCarsDialog().open(gameFolder());
}

} // namespace obrinex
