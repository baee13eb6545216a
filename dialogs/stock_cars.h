// The stock cars dialog: every car row that the ledger of the game folder named on the page
// "Waehlen" holds, with the car installed over it, when, and how its files stand; the rows the
// player marks, or all, put back through the core's restore. Modal over the main window; it
// shows the boxes of putting back and nothing else.
#pragma once

#include "i18n/ui_text.h"
#include "ledger/row_standing.h"
#include "ui/form.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace obrinex {

class MainWindow;

class StockCarsDialog {
  public:
    explicit StockCarsDialog(MainWindow& mainWindow);
    Form& form() { return form_; }

    // Opens the dialog over the game folder `gameDir` (with its closing separator, or ""): the
    // ledger and the log read as they are, nothing written.
    void open(const std::string& gameDir);
    void close() { form_.setVisible(false); }

    // Captions, column headers and rows in the language of the moment.
    void applyTexts();

  private:
    void button1Click();
    void button2Click();
    void listView1Change();

    enum class Which { Marked, All };
    void putBack(Which which);
    // Reads the ledger into the list, after waiting as Finish does for a run that writes (or
    // not at all); the ledger's problem, or "".
    enum class Wait { AsFinish, No };
    std::string readList(Wait wait);
    void showRows();

    MainWindow& mainWindow_;
    Form form_;
    Label& label1_;
    ListView& listView1_;
    Button& button1_;
    Button& button2_;
    std::string gameDir_;
    std::vector<RowStanding> standings_;
};

} // namespace obrinex
