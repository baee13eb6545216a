// What Finish records in the replacement log: the rows chosen on the page "Waehlen", the new
// car's name and the map list, handed to the log's own unit (carlog/replacement.h).
#include "app/main_window.h"
#include "carlog/replacement.h"

namespace obrinex {

std::string MainWindow::newCarName() const {
    return label6.caption().empty() ? "(no name)" : label6.caption();
}

LogChoice MainWindow::logChoice(const std::vector<std::string>& maps) const {
    LogChoice choice;
    choice.car = newCarName();
    choice.maps = maps;
    choice.codePage = platform_.codePage;
    if (listBox2.markedCount() > 0) {
        choice.kind = LogChoice::Kind::Multiple;
        choice.rows = listBox2.markedRows();
        choice.catalogue = listBox2.items();
    } else {
        choice.kind = LogChoice::Kind::Single;
        choice.rows = {comboBox1.itemIndex()};
        choice.catalogue = comboBox1.items();
    }
    return choice;
}

} // namespace obrinex
