#include "platform/win32/win32_files.h"

#include "base/errors.h"
#include "platform/fingerprint.h"
#include "platform/win32/win32_text.h"
#include "text/cp1252.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace obrinex {

namespace {

// A handle closed when it goes out of scope.
class UniqueHandle {
  public:
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { close(); }

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    // Closes now, so that the file can be renamed; false when closing failed.
    bool close() {
        bool closed = true;
        if (valid()) {
            closed = ::CloseHandle(handle_) != 0;
        }
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

  private:
    HANDLE handle_;
};

class FindHandle {
  public:
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    ~FindHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            ::FindClose(handle_);
        }
    }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

bool isSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool endsWithSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

std::uint32_t lastError() {
    DWORD error = ::GetLastError();
    // A failure that did not set a code still must not read as success.
    return error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : static_cast<std::uint32_t>(error);
}

// The folder part of a path with its closing separator ("C:\a\" of "C:\a\b"), "C:" of "C:b",
// or nothing for a bare name, which lives in the current folder.
std::wstring folderOf(const std::wstring& path) {
    auto slash = std::find_if(path.rbegin(), path.rend(), isSeparator);
    if (slash != path.rend()) {
        return path.substr(0, static_cast<std::size_t>(path.rend() - slash));
    }
    if (path.size() >= 2 && path[1] == L':') {
        return path.substr(0, 2);
    }
    return {};
}

// A short name, so that a target near the path length limit still has room for it.
std::wstring temporaryName(const std::wstring& folder, unsigned attempt) {
    return folder + L"~obx" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(attempt) +
           L".tmp";
}

void removeTemporary(const std::wstring& path) {
    // A copy keeps the source's attributes, and a read-only file refuses deletion.
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(path.c_str());
}

// Makes the entries of a folder (files created, renamed or removed there) durable. A rename is
// made durable by flushing its folder: MOVEFILE_WRITE_THROUGH covers only a move made as a copy
// and a deletion. NTFS and FAT flush a folder opened for writing with backup semantics; a file
// system that cannot (some network shares) refuses the flush as a function it lacks, and then
// nothing stronger is in reach without administrator rights: the entry reaches the disk when
// the system writes it, and the run goes on.
std::uint32_t flushFolder(const std::wstring& folder) {
    std::wstring path = folder.empty() ? L"." : folder;
    // "C:" alone is the drive's current folder; "C:\" its root.
    if (path.size() == 2 && path[1] == L':') {
        path += L'.';
    }
    UniqueHandle handle(::CreateFileW(path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid()) {
        return lastError();
    }
    if (::FlushFileBuffers(handle.get())) {
        return 0;
    }
    const std::uint32_t error = lastError();
    return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_PARAMETER
               ? 0
               : error;
}

// Puts a finished temporary file in the target's place, replacing an existing file in one step.
std::uint32_t moveIntoPlace(const std::wstring& temporary, const std::wstring& target) {
    if (!::MoveFileExW(temporary.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        auto error = lastError();
        removeTemporary(temporary);
        return error;
    }
    return 0;
}

// Tries fresh temporary names in `folder` until `create` stops failing because the name is
// taken; returns the name used and the result of the last attempt.
template <typename Create>
std::pair<std::wstring, std::uint32_t> createTemporary(const std::wstring& folder, Create create) {
    static unsigned counter = 0;
    for (int tries = 0;; ++tries) {
        std::wstring name = temporaryName(folder, counter++);
        std::uint32_t error = create(name);
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || tries == 100) {
            return {name, error};
        }
    }
}

std::uint32_t writeAll(HANDLE file, std::string_view content) {
    std::size_t written = 0;
    while (written < content.size()) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - written, 1u << 20));
        DWORD done = 0;
        if (!::WriteFile(file, content.data() + written, chunk, &done, nullptr)) {
            return lastError();
        }
        if (done == 0) {
            return ERROR_WRITE_FAULT;
        }
        written += done;
    }
    return 0;
}

} // namespace

bool Win32FileSystem::fileExists(const std::string& path) {
    auto wide = toWidePath(path);
    if (!wide || endsWithSeparator(path)) {
        return false;
    }
    DWORD attributes = ::GetFileAttributesW(wide->c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool Win32FileSystem::directoryExists(const std::string& path) {
    auto wide = toWidePath(path);
    if (!wide || wide->empty()) {
        return false;
    }
    DWORD attributes = ::GetFileAttributesW(wide->c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<std::string> Win32FileSystem::list(const std::string& folder, EntryKind kind) {
    std::vector<std::string> names;
    auto wide = toWidePath(folder);
    if (!wide || wide->empty()) {
        return names;
    }
    std::wstring pattern = *wide;
    if (!isSeparator(pattern.back()) && !(pattern.size() == 2 && pattern[1] == L':')) {
        pattern += L'\\';
    }
    pattern += L'*';
    WIN32_FIND_DATAW entry;
    FindHandle find(
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0));
    if (find.get() == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        std::wstring name = entry.cFileName;
        DWORD attributes = entry.dwFileAttributes;
        bool isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (name == L"." || name == L".." ||
            (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0 ||
            isFolder != (kind == EntryKind::Directory)) {
            continue;
        }
        names.push_back(fromWide(name));
    } while (::FindNextFileW(find.get(), &entry));
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int order = compareNoCase(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

std::vector<std::string> Win32FileSystem::listFiles(const std::string& folder) {
    return list(folder, EntryKind::File);
}

std::vector<std::string> Win32FileSystem::listDirectories(const std::string& folder) {
    return list(folder, EntryKind::Directory);
}

std::vector<char> Win32FileSystem::driveLetters() {
    std::vector<char> letters;
    DWORD mask = ::GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (mask & (1u << i)) {
            letters.push_back(static_cast<char>('a' + i));
        }
    }
    return letters;
}

namespace {

// The path by which the system reaches what `handle` names, every link on the way followed,
// upper case and without a closing separator, so that two such paths compare as the system
// compares names; nothing when the system cannot say.
std::optional<std::wstring> finalPathOf(HANDLE handle) {
    std::wstring out(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle, out.data(), static_cast<DWORD>(out.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_NT);
        if (length == 0) {
            return std::nullopt;
        }
        if (length < out.size()) {
            out.resize(length);
            break;
        }
        out.resize(length + 1);
    }
    ::CharUpperBuffW(out.data(), static_cast<DWORD>(out.size()));
    while (!out.empty() && isSeparator(out.back())) {
        out.pop_back();
    }
    return out;
}

std::optional<std::wstring> finalPath(const std::wstring& path) {
    UniqueHandle handle(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid()) {
        return std::nullopt;
    }
    return finalPathOf(handle.get());
}

// A path without its closing separators, a drive's root apart.
std::wstring withoutClosingSeparator(std::wstring path) {
    while (path.size() > 1 && isSeparator(path.back()) && path[path.size() - 2] != L':') {
        path.pop_back();
    }
    return path;
}

// False when what `handle` (opened at `path`) names is not the entry of that name in its folder:
// a link at the last name led elsewhere. Wine shows a link of the host as the file it names,
// with no reparse point, and this is how it is told there.
bool reachedAsNamed(HANDLE handle, const std::wstring& path) {
    const std::wstring named = withoutClosingSeparator(path);
    const auto slash = std::find_if(named.rbegin(), named.rend(), isSeparator);
    if (slash == named.rend()) {
        return true;
    }
    const std::wstring folder = named.substr(0, static_cast<std::size_t>(named.rend() - slash));
    std::wstring name = named.substr(folder.size());
    const auto reached = finalPathOf(handle);
    const auto within = finalPath(folder);
    if (!reached || !within || name.empty()) {
        return true;
    }
    ::CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    return *reached == *within + L"\\" + name;
}

} // namespace

EntryType Win32FileSystem::entryType(const std::string& path) {
    auto wide = toWidePath(path);
    if (!wide || wide->empty()) {
        return EntryType::Missing;
    }
    const std::wstring name = withoutClosingSeparator(*wide);
    WIN32_FIND_DATAW entry{};
    FindHandle find(
        ::FindFirstFileExW(name.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0));
    if (find.get() == INVALID_HANDLE_VALUE) {
        // A drive's root has no entry of its own to find.
        return directoryExists(path) ? EntryType::Folder : EntryType::Missing;
    }
    // A reparse point that names another place (a symbolic link, a junction) is a link; others
    // (a file kept in the cloud, a deduplicated one) hold their own content.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        IsReparseTagNameSurrogate(entry.dwReserved0)) {
        return EntryType::Link;
    }
    UniqueHandle opened(::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (opened.valid() && !reachedAsNamed(opened.get(), name)) {
        return EntryType::Link;
    }
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryType::Folder : EntryType::File;
}

bool Win32FileSystem::staysInside(const std::string& path, const std::string& folder) {
    auto widePath = toWidePath(path);
    auto wideFolder = toWidePath(folder);
    if (!widePath || !wideFolder || widePath->empty() || wideFolder->empty()) {
        return true;
    }
    const auto reached = finalPath(*widePath);
    const auto within = finalPath(*wideFolder);
    if (!reached || !within) {
        return true;
    }
    return *reached == *within ||
           (reached->size() > within->size() && reached->compare(0, within->size(), *within) == 0 &&
            isSeparator((*reached)[within->size()]));
}

std::optional<std::string> Win32FileSystem::folderIdentity(const std::string& path) {
    auto wide = toWidePath(path);
    if (!wide || wide->empty()) {
        return std::nullopt;
    }
    // A folder opens only with backup semantics; opening it for no access at all disturbs
    // nobody.
    UniqueHandle folder(::CreateFileW(wide->c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!folder.valid() || !::GetFileInformationByHandle(folder.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return std::nullopt;
    }
    return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) + ":" +
           std::to_string(info.nFileIndexLow);
}

std::uint32_t Win32FileSystem::readFile(const std::string& path, std::string& content, FileSharing sharing) {
    content.clear();
    auto wide = toWidePath(path);
    if (!wide) {
        return ERROR_INVALID_NAME;
    }
    const DWORD share = sharing == FileSharing::Exclusive ? 0 : FILE_SHARE_READ;
    UniqueHandle file(::CreateFileW(wide->c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) {
        return lastError();
    }
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) {
        content.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    // Read to the end rather than to the size found, which another writer may have changed.
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
            auto error = lastError();
            content.clear();
            return error;
        }
        if (got == 0) {
            return 0;
        }
        content.append(buffer, got);
    }
}

std::uint32_t Win32FileSystem::createDirectory(const std::string& path) {
    auto wide = toWidePath(path);
    if (!wide) {
        return ERROR_INVALID_NAME;
    }
    return ::CreateDirectoryW(wide->c_str(), nullptr) ? 0 : lastError();
}

namespace {

// Streams `source` into the new temporary file `target`, fingerprinting the data on the way.
CopyResult streamWithFingerprint(HANDLE source, HANDLE target, Fingerprinter& fingerprint) {
    static std::vector<char> buffer(std::size_t{1} << 20);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(source, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            return {lastError(), CopyResult::Side::Source};
        }
        if (got == 0) {
            return {};
        }
        fingerprint.add(buffer.data(), got);
        if (auto error = writeAll(target, std::string_view(buffer.data(), got))) {
            return {error, CopyResult::Side::Target};
        }
    }
}

} // namespace

CopyResult Win32FileSystem::copyFile(const std::string& source, const std::string& target,
                                     Fingerprint fingerprint) {
    return placeAlone(stageCopy(source, target, fingerprint));
}

CopyResult Win32FileSystem::writeStream(ByteSource& source, const std::string& target,
                                        Fingerprint fingerprint) {
    return placeAlone(stageStream(source, target, fingerprint));
}

std::uint32_t Win32FileSystem::moveFile(const std::string& source, const std::string& target) {
    auto wideSource = toWidePath(source);
    auto wideTarget = toWidePath(target);
    if (!wideSource || !wideTarget || wideSource->empty() || wideTarget->empty()) {
        return ERROR_INVALID_NAME;
    }
    if (!::MoveFileExW(wideSource->c_str(), wideTarget->c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return lastError();
    }
    return flushFolder(folderOf(*wideTarget));
}

std::uint32_t Win32FileSystem::removeFile(const std::string& path) {
    auto wide = toWidePath(path);
    if (!wide || wide->empty()) {
        return ERROR_INVALID_NAME;
    }
    if (!::DeleteFileW(wide->c_str())) {
        return lastError();
    }
    return flushFolder(folderOf(*wide));
}

std::optional<std::uint64_t> Win32FileSystem::fileSize(const std::string& path) {
    auto wide = toWidePath(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!wide || wide->empty() || !::GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::optional<std::string> Win32FileSystem::fingerprintFile(const std::string& path) {
    auto wide = toWidePath(path);
    if (!wide || wide->empty()) {
        return std::nullopt;
    }
    UniqueHandle in(::CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in.valid()) {
        return std::nullopt;
    }
    static std::vector<char> buffer(std::size_t{1} << 20);
    Fingerprinter hash;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(in.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            return std::nullopt;
        }
        if (got == 0) {
            return hash.hex();
        }
        hash.add(buffer.data(), got);
    }
}

std::uint32_t Win32FileSystem::syncFolders(const std::vector<std::string>& folders) {
    std::uint32_t first = 0;
    for (const auto& folder : folders) {
        auto wide = toWidePath(folder);
        const std::uint32_t error = wide ? flushFolder(*wide) : ERROR_INVALID_NAME;
        if (first == 0) {
            first = error;
        }
    }
    return first;
}

void Win32FileSystem::removeTemporaries(const std::string& folder) {
    auto wide = toWidePath(folder);
    if (!wide || wide->empty()) {
        return;
    }
    std::wstring base = *wide;
    if (!isSeparator(base.back())) {
        base += L'\\';
    }
    WIN32_FIND_DATAW found{};
    std::vector<std::wstring> stale;
    {
        FindHandle find(::FindFirstFileW((base + L"~obx*.tmp").c_str(), &found));
        if (find.get() == INVALID_HANDLE_VALUE) {
            return;
        }
        do {
            std::wstring name = found.cFileName;
            // "~obx<pid>-<number>.tmp"; a file of a process that still runs is in use.
            auto dash = name.find(L'-');
            if (dash == std::wstring::npos || dash <= 4 || name.size() < 9) {
                continue;
            }
            std::wstring pid = name.substr(4, dash - 4);
            if (!std::all_of(pid.begin(), pid.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }) ||
                pid.size() > 10) {
                continue;
            }
            DWORD id = static_cast<DWORD>(std::stoul(pid));
            HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
            bool running = false;
            if (process != nullptr) {
                running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
                ::CloseHandle(process);
            }
            if (!running && id != ::GetCurrentProcessId()) {
                stale.push_back(base + name);
            }
        } while (::FindNextFileW(find.get(), &found));
    }
    for (const auto& path : stale) {
        removeTemporary(path);
    }
}

std::uint32_t Win32FileSystem::writeFile(const std::string& path, const std::string& content) {
    auto wide = toWidePath(path);
    if (!wide || wide->empty()) {
        return ERROR_INVALID_NAME;
    }
    HANDLE created = INVALID_HANDLE_VALUE;
    auto [temporary, error] = createTemporary(folderOf(*wide), [&](const std::wstring& name) {
        created = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
        return created != INVALID_HANDLE_VALUE ? 0u : lastError();
    });
    if (error != 0) {
        return error;
    }
    UniqueHandle file(created);
    error = writeAll(file.get(), content);
    // The data must be on the disk before the rename makes it the only copy.
    if (error == 0 && !::FlushFileBuffers(file.get())) {
        error = lastError();
    }
    if (!file.close() && error == 0) {
        error = lastError();
    }
    if (error != 0) {
        removeTemporary(temporary);
        return error;
    }
    if (auto moved = moveIntoPlace(temporary, *wide)) {
        return moved;
    }
    return flushFolder(folderOf(*wide));
}

} // namespace obrinex

namespace obrinex {

namespace {

// The byte that runs lock, far past the process id the file holds, since a locked range
// cannot be read by others; POSIX hosts lock the same byte.
constexpr DWORD kLockedByte = DWORD{1} << 30;

class Win32FileLock : public FileLock {
  public:
    Win32FileLock(HANDLE file, LockKind kind) : file_(file), kind_(kind) {}
    Win32FileLock(const Win32FileLock&) = delete;
    Win32FileLock& operator=(const Win32FileLock&) = delete;
    // The holder's id goes with the lock, so that a folder at rest holds an empty lock file;
    // closing the handle releases the lock, and the system does it when the process ends.
    ~Win32FileLock() override {
        if (kind_ == LockKind::Exclusive && ::SetFilePointer(file_, 0, nullptr, FILE_BEGIN) == 0) {
            ::SetEndOfFile(file_);
        }
        ::CloseHandle(file_);
    }

  private:
    HANDLE file_;
    LockKind kind_;
};

} // namespace

LockAttempt Win32FileSystem::tryLockFile(const std::string& path, LockKind kind, LockFileUse use) {
    LockAttempt attempt;
    auto wide = toWidePath(path);
    if (!wide || wide->empty()) {
        attempt.error = ERROR_PATH_NOT_FOUND;
        return attempt;
    }
    const bool exclusive = kind == LockKind::Exclusive;
    const bool create = exclusive && use == LockFileUse::CreateMissing;
    // A reparse point is opened as itself, not followed, and a new lock file is only ever made
    // where no entry is (a link that leads nowhere included), so that a lock file that someone
    // made a link never leads the run to create or write the file it names.
    const DWORD access = exclusive ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const DWORD open = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE file = create ? ::CreateFileW(wide->c_str(), access, share, nullptr, CREATE_NEW, open, nullptr)
                         : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE && (!create || ::GetLastError() == ERROR_FILE_EXISTS)) {
        file = ::CreateFileW(wide->c_str(), access, share, nullptr, OPEN_EXISTING, open, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) {
        attempt.error = ::GetLastError();
        if (attempt.error == ERROR_PATH_NOT_FOUND && !create) {
            attempt.error = ERROR_FILE_NOT_FOUND;
        }
        return attempt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(file, &info) != 0;
    const bool link =
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || !reachedAsNamed(file, *wide);
    // A file with another name elsewhere is read beside, never emptied or written.
    if (!known || link || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        (exclusive && info.nNumberOfLinks > 1) || ::GetFileType(file) != FILE_TYPE_DISK) {
        attempt.error = link ? kErrorIsLink : kErrorNotPlainFile;
        ::CloseHandle(file);
        return attempt;
    }
    OVERLAPPED at{};
    at.Offset = kLockedByte;
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (!::LockFileEx(file, flags, 0, 1, 0, &at)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING || error == ERROR_SHARING_VIOLATION) {
            char buffer[32] = {};
            DWORD got = 0;
            if (::ReadFile(file, buffer, sizeof buffer - 1, &got, nullptr)) {
                std::string text(buffer, got);
                attempt.holder = text.substr(0, text.find_first_not_of("0123456789"));
            }
        } else {
            attempt.error = error;
        }
        ::CloseHandle(file);
        return attempt;
    }
    if (exclusive) {
        const std::string id = std::to_string(::GetCurrentProcessId()) + "\r\n";
        DWORD written = 0;
        // The id is a courtesy to those who wait; the lock holds without it.
        if (::SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 && ::SetEndOfFile(file)) {
            ::WriteFile(file, id.data(), static_cast<DWORD>(id.size()), &written, nullptr);
        }
    }
    attempt.lock = std::make_unique<Win32FileLock>(file, kind);
    return attempt;
}

} // namespace obrinex

namespace obrinex {

namespace {

// A copy in its temporary file; removed unless it was committed.
class Win32StagedCopy : public StagedCopy {
  public:
    Win32StagedCopy(std::wstring temporary, std::wstring target)
        : temporary_(std::move(temporary)), target_(std::move(target)) {}
    Win32StagedCopy(const Win32StagedCopy&) = delete;
    Win32StagedCopy& operator=(const Win32StagedCopy&) = delete;
    ~Win32StagedCopy() override {
        if (!committed_) {
            removeTemporary(temporary_);
        }
    }

    std::wstring temporary_;
    std::wstring target_;
    bool committed_ = false;
};

} // namespace

Staged Win32FileSystem::stageCopy(const std::string& source, const std::string& target,
                                  Fingerprint fingerprint) {
    using Side = CopyResult::Side;
    auto wideSource = toWidePath(source);
    auto wideTarget = toWidePath(target);
    if (!wideTarget || wideTarget->empty()) {
        return {{ERROR_INVALID_NAME, Side::Target}, nullptr};
    }
    if (!wideSource || wideSource->empty()) {
        return {{ERROR_INVALID_NAME, Side::Source}, nullptr};
    }
    // Opening the source first tells a missing or locked package file from a target that
    // cannot be written.
    UniqueHandle in(::CreateFileW(wideSource->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in.valid()) {
        return {{lastError(), Side::Source}, nullptr};
    }
    Fingerprinter hash;
    std::uint32_t error = 0;
    std::wstring temporary;
    if (fingerprint == Fingerprint::Compute) {
        HANDLE created = INVALID_HANDLE_VALUE;
        std::tie(temporary, error) = createTemporary(folderOf(*wideTarget), [&](const std::wstring& name) {
            created = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
            return created != INVALID_HANDLE_VALUE ? 0u : lastError();
        });
        if (error != 0) {
            return {{error, Side::Target}, nullptr};
        }
        UniqueHandle out(created);
        CopyResult streamed = streamWithFingerprint(in.get(), out.get(), hash);
        out.close();
        if (streamed.failed()) {
            removeTemporary(temporary);
            return {streamed, nullptr};
        }
    } else {
        in.close();
        std::tie(temporary, error) = createTemporary(folderOf(*wideTarget), [&](const std::wstring& name) {
            return ::CopyFileW(wideSource->c_str(), name.c_str(), TRUE) ? 0u : lastError();
        });
        if (error != 0) {
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
                removeTemporary(temporary);
            }
            return {{error, Side::Target}, nullptr};
        }
    }
    Staged staged;
    if (fingerprint == Fingerprint::Compute) {
        staged.result.fingerprint = hash.hex();
    }
    staged.copy = std::make_unique<Win32StagedCopy>(temporary, *wideTarget);
    return staged;
}

Staged Win32FileSystem::stageStream(ByteSource& source, const std::string& target, Fingerprint fingerprint) {
    using Side = CopyResult::Side;
    auto wideTarget = toWidePath(target);
    if (!wideTarget || wideTarget->empty()) {
        return {{ERROR_INVALID_NAME, Side::Target}, nullptr};
    }
    HANDLE created = INVALID_HANDLE_VALUE;
    auto [temporary, error] = createTemporary(folderOf(*wideTarget), [&](const std::wstring& name) {
        created = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
        return created != INVALID_HANDLE_VALUE ? 0u : lastError();
    });
    if (error != 0) {
        return {{error, Side::Target}, nullptr};
    }
    UniqueHandle out(created);
    Fingerprinter hash;
    static std::vector<char> buffer(std::size_t{1} << 20);
    CopyResult result;
    for (;;) {
        std::uint32_t failed = 0;
        const std::size_t got = source.read(buffer.data(), buffer.size(), failed);
        if (failed != 0) {
            result = {failed, Side::Source};
            break;
        }
        if (got == 0) {
            break;
        }
        if (fingerprint == Fingerprint::Compute) {
            hash.add(buffer.data(), got);
        }
        if (auto written = writeAll(out.get(), std::string_view(buffer.data(), got))) {
            result = {written, Side::Target};
            break;
        }
    }
    out.close();
    if (result.failed()) {
        removeTemporary(temporary);
        return {result, nullptr};
    }
    Staged staged;
    if (fingerprint == Fingerprint::Compute) {
        staged.result.fingerprint = hash.hex();
    }
    staged.copy = std::make_unique<Win32StagedCopy>(temporary, *wideTarget);
    return staged;
}

std::vector<std::uint32_t> Win32FileSystem::flushStaged(const std::vector<StagedCopy*>& copies) {
    std::vector<std::uint32_t> errors;
    for (StagedCopy* copy : copies) {
        auto& staged = static_cast<Win32StagedCopy&>(*copy);
        UniqueHandle file(::CreateFileW(staged.temporary_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        errors.push_back(file.valid() && ::FlushFileBuffers(file.get()) ? 0u : lastError());
    }
    return errors;
}

std::uint32_t Win32FileSystem::commitStaged(StagedCopy& copy) {
    auto& staged = static_cast<Win32StagedCopy&>(copy);
    staged.committed_ = true;
    return moveIntoPlace(staged.temporary_, staged.target_);
}

std::uint32_t Win32FileSystem::moveAside(const std::string& path, const std::string& keptAs) {
    auto widePath = toWidePath(path);
    auto wideKept = toWidePath(keptAs);
    if (!widePath || !wideKept || widePath->empty() || wideKept->empty()) {
        return ERROR_INVALID_NAME;
    }
    // Another volume gets a copy, as the system makes it for a move there.
    return ::MoveFileExW(widePath->c_str(), wideKept->c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)
               ? 0u
               : lastError();
}

} // namespace obrinex
