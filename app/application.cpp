/*
 * Builds the program's services around a package-bound file service and runs start-up in a fixed
 * order. The main window is made first and its create handler is run. Then the three dialogs are
 * made, each built on the main window. Last, the window is shown and its show handler is run. Both
 * handlers go through dispatch, so an error in either one appears in the error box and start-up
 * carries on.
 */
#include "app/application.h"

#include "app/dispatch.h"
#include "base/paths.h"

namespace obrinex {

// packageFiles_ is built first, so that platform_ can take it in place of platform.files.
Application::Application(Platform& platform)
    : packageFiles_(platform.files, folderPart(platform.executablePath)),
      platform_{packageFiles_,           platform.registry, platform.boxes, platform.shell,
                platform.executablePath, platform.now,      platform.busy,  platform.codePage},
      title_(programTitle(platform.executablePath)) {}

void Application::start() {
    started_ = true;
    mainWindow_ = std::make_unique<MainWindow>(*this, platform_);
    dispatch([this] { mainWindow_->formCreate(); });
    folderBrowser_ = std::make_unique<FolderBrowser>(*mainWindow_);
    variantDialog_ = std::make_unique<VariantDialog>(*mainWindow_);
    stockCarsDialog_ = std::make_unique<StockCarsDialog>(*mainWindow_);
    mainWindow_->form().setVisible(true);
    dispatch([this] { mainWindow_->formShow(); });
}

Form& Application::form(FormId id) {
    switch (id) {
    case FormId::Form2:
        return folderBrowser_->form();
    case FormId::Form3:
        return variantDialog_->form();
    case FormId::Form4:
        return stockCarsDialog_->form();
    case FormId::Form1:
        break;
    }
    return mainWindow_->form();
}

void Application::applyDialogTexts() {
    if (stockCarsDialog_) {
        stockCarsDialog_->applyTexts();
    }
}

void Application::dispatch(const std::function<void()>& handler) {
    dispatchEvent(platform_.boxes, title_, handler);
}

} // namespace obrinex
