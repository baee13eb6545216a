/*
 * Gives read access to HKEY_LOCAL_MACHINE values and turns ANSI-code-page bytes into program text.
 * openLocalMachineKey converts the path to UTF-16, opens the key, and hands the handle to a
 * Win32RegistryKey, which owns it and closes it when destroyed. A caller asks queryValue for a
 * value's byte size, then passes that size to readValue.
 */
#include "platform/win32/win32_registry.h"

#include "platform/win32/win32_text.h"
#include "text/code_pages.h"

#include <windows.h>

namespace obrinex {

namespace {

class Win32RegistryKey : public RegistryKey {
  public:
    explicit Win32RegistryKey(HKEY key) : key_(key) {}
    // Copying is deleted because each object closes its handle in its destructor, so a copy would
    // close the same handle twice.
    Win32RegistryKey(const Win32RegistryKey&) = delete;
    Win32RegistryKey& operator=(const Win32RegistryKey&) = delete;
    ~Win32RegistryKey() override { ::RegCloseKey(key_); }

    std::optional<RegistryValueInfo> queryValue(const std::string& name) override {
        auto wideName = toWidePath(name);
        if (!wideName) {
            return std::nullopt;
        }
        DWORD type = REG_NONE;
        DWORD size = 0;
        // With a null buffer, the call reports only the type and the needed size. A missing value,
        // or a name holding NUL, yields nullopt.
        if (::RegQueryValueExW(key_, wideName->c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        return RegistryValueInfo{type, size};
    }

    // Binary data comes back byte for byte from the W function; only string types would be
    // UTF-16, and the caller refuses those.
    std::optional<std::string> readValue(const std::string& name, std::uint32_t size) override {
        auto wideName = toWidePath(name);
        if (!wideName) {
            return std::nullopt;
        }
        std::string data(size, '\0');
        DWORD type = REG_NONE;
        // got carries the buffer size in and the stored size out. If the value grew since
        // queryValue, the call fails and nullopt comes back; if it shrank, the string is cut to
        // got.
        DWORD got = size;
        auto* buffer = reinterpret_cast<BYTE*>(data.data());
        if (::RegQueryValueExW(key_, wideName->c_str(), nullptr, &type, buffer, &got) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        data.resize(got);
        return data;
    }

  private:
    HKEY key_;
};

} // namespace

std::string Win32Registry::textOfAnsiBytes(const std::string& bytes) {
    // Under the code page kWindows1252 names, the bytes are returned as they stand. Empty input
    // also returns early, since a zero length makes the conversion fail.
    if (::GetACP() == kWindows1252 || bytes.empty()) {
        return bytes;
    }
    const int length = static_cast<int>(bytes.size());
    // The first call, with no buffer, returns the UTF-16 length. A failure gives 0 and so an empty
    // result.
    const int size = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    if (size > 0) {
        ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, wide.data(), size);
    }
    return fromWide(wide);
}

std::unique_ptr<RegistryKey> Win32Registry::openLocalMachineKey(const std::string& path,
                                                                RegistryAccess access) {
    auto widePath = toWidePath(path);
    if (!widePath) {
        return nullptr;
    }
    REGSAM rights = (access == RegistryAccess::AllAccess ? KEY_ALL_ACCESS : KEY_READ) | KEY_WOW64_32KEY;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, widePath->c_str(), 0, rights, &key) != ERROR_SUCCESS) {
        return nullptr;
    }
    return std::make_unique<Win32RegistryKey>(key);
}

} // namespace obrinex
