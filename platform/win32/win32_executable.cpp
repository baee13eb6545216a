/*
 * Finds the running executable's path through a growing wide buffer and converts it with fromWide.
 */
#include "platform/win32/win32_executable.h"

#include "platform/win32/win32_text.h"

#include <windows.h>

namespace obrinex {

std::string win32ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD got = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (got == 0) {
            return {};
        }
        if (got < path.size()) {
            path.resize(got);
            break;
        }
        // A result that fills the whole buffer means the path was cut, so the buffer doubles: 260,
        // then 520.
        path.resize(path.size() * 2);
    }
    return fromWide(path);
}

} // namespace obrinex
