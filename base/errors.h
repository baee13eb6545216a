// Errors that end a handler or a run, carrying the exact text the user sees, and the system's
// wording of an error code. Below every unit; the place that catches them is app/dispatch.h.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace obrinex {

// An error that ends the running handler; its text is shown in the standard error box.
class AppError : public std::runtime_error {
  public:
    explicit AppError(const std::string& text) : std::runtime_error(text) {}
    std::string text() const { return what(); }
};

// An I/O error with the system's error code, as the runtime reports a failed folder creation:
// "File not found" (2), "Invalid filename" (3), "File access denied" (5), else "I/O error N".
class IoError : public AppError {
  public:
    explicit IoError(std::uint32_t code);
    std::uint32_t code() const { return code_; }

  private:
    std::uint32_t code_;
};

// The system's own wording of an error code, as FormatMessage gives it.
std::string systemErrorMessage(std::uint32_t code);

// The text of the standard error box for an error's text: a full stop is appended when the last
// character sorts after "." by its byte value.
std::string errorBoxText(const std::string& text);

} // namespace obrinex
