// The running executable's full path, as the program's text.
#pragma once

#include <string>

namespace obrinex {

// Letters that Windows-1252 lacks are carried as every name of the file system is (win32_text.h),
// so that the package folder is found whatever its name.
std::string win32ExecutablePath();

} // namespace obrinex
