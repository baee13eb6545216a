/*
 * Gives the running executable's path by reading the /proc/self/exe link.
 */
#include "platform/posix/posix_executable.h"

#include "text/cp1252.h"

#include <unistd.h>

namespace obrinex {

std::string posixExecutablePath() {
    char buffer[4096];
    ssize_t got = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (got <= 0) {
        return "";
    }
    // readlink adds no closing zero, so the text is built from the byte count it returns.
    return textOfHostName(std::string(buffer, static_cast<std::size_t>(got)));
}

} // namespace obrinex
