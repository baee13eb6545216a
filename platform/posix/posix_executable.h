// The running executable's full path on a POSIX host, as a text of the program.
#pragma once

#include <string>

namespace obrinex {

// The path of /proc/self/exe (textOfHostName); "" when it cannot be read.
std::string posixExecutablePath();

} // namespace obrinex
