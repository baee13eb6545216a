/*
 * Derives the program title from the executable path. Runs event handlers so that an AppError
 * becomes the standard error box; any other exception passes on.
 */
#include "app/dispatch.h"

#include "platform/platform.h"
#include "text/cp1252.h"

namespace obrinex {

std::string programTitle(const std::string& executablePath) {
    auto slash = executablePath.find_last_of("\\/:");
    std::string name = slash == std::string::npos ? executablePath : executablePath.substr(slash + 1);
    auto dot = name.find('.');
    if (dot != std::string::npos) {
        name.resize(dot);
    }
    // For example, "C:\Games\SETUP.EXE" is cut to "SETUP.EXE", then to "SETUP", and becomes
    // "Setup".
    if (name.size() > 1) {
        name = name.substr(0, 1) + lowerCp1252(name.substr(1));
    }
    return name;
}

void dispatchEvent(MessageBoxes& boxes, const std::string& title, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const AppError& error) {
        boxes.show(BoxKind::Error, title, errorBoxText(error.text()));
    }
}

} // namespace obrinex
