// The one place that catches the errors that end a handler: the event dispatcher every view
// calls a handler through, and the texts of the standard error box.
#pragma once

#include "base/errors.h"

#include <functional>
#include <string>

namespace obrinex {

class MessageBoxes;

// The program's title: the executable's file name without folder and without anything from
// its first full stop on, its first character kept and the rest in lower case.
std::string programTitle(const std::string& executablePath);

// Runs a handler at the boundary of a user event. An AppError ends the handler and is shown
// in the standard error box; the program goes on with the state reached so far.
void dispatchEvent(MessageBoxes& boxes, const std::string& title, const std::function<void()>& handler);

} // namespace obrinex
