// The replacement log read into its list view at start-up, with the wizard's boxes for a
// missing, foreign or damaged car list file.
#include "app/main_window.h"
#include "carlog/car_list.h"
#include "carlog/replacement.h"

namespace obrinex {

std::vector<ListViewRow> MainWindow::listViewRows(const std::vector<CarListRow>& rows) {
    std::vector<ListViewRow> shown;
    shown.reserve(rows.size());
    for (const CarListRow& row : rows) {
        shown.push_back(ListViewRow{row.caption, row.subItems, row.imageIndex});
    }
    return shown;
}

void MainWindow::loadCarList(ListView& view, const std::string& path) {
    const LogOnDisk log = readCarListFile(platform_.files, path, platform_.codePage);
    if (log.state == LogOnDisk::State::Whole || log.state == LogOnDisk::State::Damaged) {
        view.rows() = listViewRows(log.rows);
    }
    if (auto message = carListMessage(log.state, path)) {
        platform_.boxes.show(BoxKind::IoError, "I/O Error", *message);
    }
}

} // namespace obrinex
