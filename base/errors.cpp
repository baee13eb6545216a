#include "base/errors.h"

namespace obrinex {

namespace {

// Codes other than 2, 3 and 5 are worded by their number.
std::string ioErrorText(std::uint32_t code) {
    switch (code) {
    case 2:
        return "File not found";
    case 3:
        return "Invalid filename";
    case 5:
        return "File access denied";
    default:
        return "I/O error " + std::to_string(code);
    }
}

} // namespace

IoError::IoError(std::uint32_t code) : AppError(ioErrorText(code)), code_(code) {}

std::string systemErrorMessage(std::uint32_t code) {
    switch (code) {
    case 2:
        return "The system cannot find the file specified";
    case 3:
        return "The system cannot find the path specified";
    case 5:
        return "Access is denied";
    case 32:
        return "The process cannot access the file because it is being used by another process";
    case 112:
        return "There is not enough space on the disk";
    case 183:
        return "Cannot create a file when that file already exists";
    case 1392:
        return "The file or directory is corrupted and unreadable";
    default:
        return "System error " + std::to_string(code);
    }
}

std::string errorBoxText(const std::string& text) {
    // The bytes are compared unsigned: "Access denied" ends in 'd' and gets a full stop, while a
    // text ending in ")" or "." stays as it is, and so does "".
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
        return text + ".";
    }
    return text;
}

} // namespace obrinex
