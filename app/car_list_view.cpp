// The replacement log read into its list view at start-up, with the wizard's boxes for a
// missing, foreign or damaged car list file.
#include "app/main_window.h"
#include "base/errors.h"
#include "carlog/car_list.h"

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
    const auto slash = path.find_last_of("\\:");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!platform_.files.fileExists(path)) {
        platform_.boxes.show(BoxKind::IoError, "I/O Error", "File \"" + name + "\" does not exist!");
        return;
    }
    std::string bytes;
    if (auto error = platform_.files.readFile(path, bytes, FileSharing::Exclusive)) {
        throw AppError("Cannot open file \"" + path + "\". " + systemErrorMessage(error));
    }
    auto list = decodeCarList(bytes);
    if (!list) {
        platform_.boxes.show(BoxKind::IoError, "I/O Error", "\"" + name + "\" is not a ListView file!");
        return;
    }
    view.rows() = listViewRows(list->rows);
    // The rows stored whole before the damage are kept; the file stays as it is until the next
    // recording writes a whole one.
    if (!list->complete) {
        platform_.boxes.show(BoxKind::IoError, "I/O Error",
                             "\"" + name + "\" is damaged; only the rows before the damage were read!");
    }
}

} // namespace obrinex
