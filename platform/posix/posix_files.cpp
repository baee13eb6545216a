#include "platform/posix/posix_files.h"

#include "base/errors.h"
#include "platform/fingerprint.h"
#include "text/cp1252.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace obrinex {

namespace {

constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kPathNotFound = 3;
constexpr std::uint32_t kAccessDenied = 5;
constexpr std::uint32_t kDiskFull = 112;
constexpr std::uint32_t kAlreadyExists = 183;

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

bool endsWithSeparator(const std::string& path) {
    return !path.empty() && isSeparator(path.back());
}

bool statPath(const std::string& host, struct stat& info) {
    return ::stat(host.c_str(), &info) == 0;
}

bool isDirectory(const std::string& host) {
    struct stat info {};
    return statPath(host, info) && S_ISDIR(info.st_mode);
}

// Collapses repeated slashes and drops a trailing one, so that fault paths compare.
std::string normalizeHost(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/') {
            continue;
        }
        out += c;
    }
    if (out.size() > 1 && out.back() == '/') {
        out.pop_back();
    }
    return out;
}

// The entry of `folder` whose name is `name` (a text of the core) without regard to case; the
// smallest such name when several differ only in case. A name that is no UTF-8 is also tried as
// Windows-1252 bytes, as a package unpacked from an old archive names its files, so that the
// descriptor's "Stra\xDFe.map" finds such a file as it finds "Straße.map".
std::optional<std::string> findNoCase(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return std::nullopt;
    }
    const std::string wanted = lowerCp1252(name);
    std::optional<std::string> found;
    std::optional<std::string> foundAsBytes;
    while (dirent* entry = ::readdir(dir)) {
        const std::string candidate = entry->d_name;
        const std::string text = textOfHostName(candidate);
        if (lowerCp1252(text) == wanted) {
            if (!found || candidate < *found) {
                found = candidate;
            }
        } else if (text.find(kRawByteMark) != std::string::npos && lowerCp1252(candidate) == wanted &&
                   (!foundAsBytes || candidate < *foundAsBytes)) {
            foundAsBytes = candidate;
        }
    }
    ::closedir(dir);
    return found ? found : foundAsBytes;
}

} // namespace

std::uint32_t windowsErrorFromErrno(int error) {
    switch (error) {
    case ENOENT:
        return kFileNotFound;
    case ENOTDIR:
        return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY:
        return kAccessDenied;
    case EEXIST:
    case ENOTEMPTY:
        return kAlreadyExists;
    case ENOSPC:
    case EDQUOT:
        return kDiskFull;
    case ENAMETOOLONG:
        return 206;
    case ELOOP:
        return kErrorIsLink;
    default:
        return 31; // a device that does not work
    }
}

void PosixFileSystem::mapDrive(char letter, const std::string& hostFolder) {
    drives_[static_cast<char>(std::tolower(static_cast<unsigned char>(letter)))] = hostFolder;
}

std::optional<std::string> PosixFileSystem::hostPath(const std::string& path) const {
    std::string current;
    std::string_view rest = path;
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        auto drive = drives_.find(static_cast<char>(std::tolower(static_cast<unsigned char>(path[0]))));
        if (drive == drives_.end()) {
            return std::nullopt;
        }
        current = drive->second;
        while (current.size() > 1 && current.back() == '/') {
            current.pop_back();
        }
        rest.remove_prefix(2);
    } else if (!path.empty() && isSeparator(path[0])) {
        current.assign(1, '/');
    }
    // The path is split as the program's text, so that no escape is ever taken for a separator;
    // each name then becomes the host's own bytes.
    std::size_t pos = 0;
    while (pos <= rest.size()) {
        auto end = rest.find_first_of("\\/", pos);
        const std::string_view part =
            rest.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (!part.empty()) {
            const std::string name = hostNameOfText(part);
            std::string prefix = current.empty() ? "" : (current.back() == '/' ? current : current + "/");
            std::string exact = prefix + name;
            struct stat info {};
            if (name != "." && name != ".." && !statPath(exact, info)) {
                if (auto match = findNoCase(current, std::string(part))) {
                    exact = prefix + *match;
                }
            }
            current = exact;
        }
        if (end == std::string_view::npos) {
            break;
        }
        pos = end + 1;
    }
    if (endsWithSeparator(path) && !current.empty() && current.back() != '/') {
        current += '/';
    }
    return current;
}

bool PosixFileSystem::fileExists(const std::string& path) {
    auto host = hostPath(path);
    struct stat info {};
    return host && !endsWithSeparator(path) && statPath(*host, info) && S_ISREG(info.st_mode);
}

bool PosixFileSystem::directoryExists(const std::string& path) {
    auto host = hostPath(path);
    return host && !host->empty() && isDirectory(*host);
}

std::vector<std::string> PosixFileSystem::list(const std::string& folder, EntryKind kind) {
    std::vector<std::string> names;
    auto host = hostPath(folder);
    if (!host || host->empty()) {
        return names;
    }
    DIR* dir = ::opendir(host->c_str());
    if (dir == nullptr) {
        return names;
    }
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        // Hidden files, and the folder's own entries, are not listed.
        if (name.empty() || name[0] == '.') {
            continue;
        }
        struct stat info {};
        if (!statPath(*host + "/" + name, info)) {
            continue;
        }
        // A backslash, an ordinary letter of a POSIX name, is a separator to the program, which
        // could not open such a name again.
        if ((kind == EntryKind::File ? S_ISREG(info.st_mode) : S_ISDIR(info.st_mode)) &&
            name.find('\\') == std::string::npos) {
            names.push_back(textOfHostName(name));
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int order = compareNoCase(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

std::vector<std::string> PosixFileSystem::listFiles(const std::string& folder) {
    return list(folder, EntryKind::File);
}

std::vector<std::string> PosixFileSystem::listDirectories(const std::string& folder) {
    return list(folder, EntryKind::Directory);
}

std::vector<char> PosixFileSystem::driveLetters() {
    std::vector<char> letters;
    for (const auto& [letter, folder] : drives_) {
        letters.push_back(letter);
    }
    return letters;
}

EntryType PosixFileSystem::entryType(const std::string& path) {
    auto host = hostPath(path);
    if (!host || host->empty()) {
        return EntryType::Missing;
    }
    // A closing "/" would make lstat follow a link to a folder.
    std::string name = *host;
    while (name.size() > 1 && name.back() == '/') {
        name.pop_back();
    }
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0) {
        return EntryType::Missing;
    }
    if (S_ISLNK(info.st_mode)) {
        return EntryType::Link;
    }
    return S_ISREG(info.st_mode)   ? EntryType::File
           : S_ISDIR(info.st_mode) ? EntryType::Folder
                                   : EntryType::Other;
}

bool PosixFileSystem::staysInside(const std::string& path, const std::string& folder) {
    auto hostFile = hostPath(path);
    auto hostFolder = hostPath(folder);
    if (!hostFile || !hostFolder || hostFile->empty() || hostFolder->empty()) {
        return true;
    }
    // Both resolved, so that a link anywhere on either way, and "..", count as what they reach.
    char* file = ::realpath(hostFile->c_str(), nullptr);
    char* within = ::realpath(hostFolder->c_str(), nullptr);
    bool inside = true;
    if (file != nullptr && within != nullptr) {
        const std::string reached = file;
        std::string base = within;
        if (base.back() != '/') {
            base += '/';
        }
        inside = reached == within || reached.rfind(base, 0) == 0;
    }
    std::free(file);
    std::free(within);
    return inside;
}

std::optional<std::string> PosixFileSystem::folderIdentity(const std::string& path) {
    auto host = hostPath(path);
    struct stat info {};
    if (!host || host->empty() || !statPath(*host, info) || !S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

std::uint32_t PosixFileSystem::readFile(const std::string& path, std::string& content, FileSharing) {
    content.clear();
    auto host = hostPath(path);
    if (!host) {
        return kPathNotFound;
    }
    if (endsWithSeparator(path) || isDirectory(*host)) {
        return kAccessDenied;
    }
    FILE* file = std::fopen(host->c_str(), "rb");
    if (file == nullptr) {
        return windowsErrorFromErrno(errno);
    }
    struct stat info {};
    if (::fstat(::fileno(file), &info) == 0 && info.st_size > 0) {
        content.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        content.append(buffer, got);
    }
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? 31 : 0;
}

bool PosixFileSystem::writeRefused(const std::string& host) const {
    const std::string target = lowerCp1252(textOfHostName(normalizeHost(host)));
    return std::any_of(faults_.writeFails.begin(), faults_.writeFails.end(), [&](const std::string& fault) {
        return lowerCp1252(textOfHostName(normalizeHost(fault))) == target;
    });
}

std::uint32_t PosixFileSystem::createDirectory(const std::string& path) {
    auto host = hostPath(path);
    if (!host || host->empty()) {
        return kPathNotFound;
    }
    if (writeRefused(*host)) {
        return kAccessDenied;
    }
    if (traced::makeFolder(trace_.get(), *host, 0777) != 0) {
        // A missing parent is "path not found", as Windows reports it.
        return errno == ENOENT ? kPathNotFound : windowsErrorFromErrno(errno);
    }
    return 0;
}

namespace {

// A descriptor closed when it goes out of scope.
class UniqueFd {
  public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { close(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now; the errno of a failed close, 0 otherwise.
    int close() {
        int error = 0;
        if (fd_ >= 0 && ::close(fd_) != 0) {
            error = errno;
        }
        fd_ = -1;
        return error;
    }

  private:
    int fd_;
};

std::uint32_t openError(int error) {
    // A missing folder on the way is "path not found", as Windows reports it.
    return error == ENOENT ? kPathNotFound : windowsErrorFromErrno(error);
}

// The folder of a host path, with its closing "/" ("" for a bare name).
std::string hostFolderOf(const std::string& host) {
    auto slash = host.rfind('/');
    return slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
}

// True for a name of the program's temporary pattern, "~obx<pid>-<number>.tmp"; `pid` gets the
// process id.
bool isTemporaryName(const std::string& name, long& pid) {
    const std::string prefix = kTemporaryPrefix;
    if (name.size() < prefix.size() + 7 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0) {
        return false;
    }
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    auto dash = middle.find('-');
    auto digits = [](const std::string& text) {
        return !text.empty() && text.size() < 19 &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dash == std::string::npos || !digits(middle.substr(0, dash)) || !digits(middle.substr(dash + 1))) {
        return false;
    }
    pid = std::stol(middle.substr(0, dash));
    return true;
}

bool processRunning(long pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

} // namespace

PosixFileSystem::Temporary PosixFileSystem::createTemporary(const std::string& hostFolder) {
    static unsigned counter = 0;
    for (int tries = 0;; ++tries) {
        std::string name = hostFolder + kTemporaryPrefix + std::to_string(::getpid()) + "-" +
                           std::to_string(counter++) + ".tmp";
        int fd = traced::create(trace_.get(), name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST || tries == 100) {
            return {name, fd, fd >= 0 ? 0 : errno};
        }
    }
}

std::uint32_t PosixFileSystem::writeChunk(int fd, const char* data, std::size_t size) {
    std::size_t written = 0;
    while (written < size) {
        std::size_t chunk = size - written;
        if (faults_.bytesLeft) {
            if (*faults_.bytesLeft == 0) {
                return kDiskFull;
            }
            chunk = std::min<std::uint64_t>(chunk, *faults_.bytesLeft);
        }
        ssize_t got = traced::writeAt(trace_.get(), fd, data + written, chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return windowsErrorFromErrno(errno);
        }
        written += static_cast<std::size_t>(got);
        if (faults_.bytesLeft) {
            *faults_.bytesLeft -= static_cast<std::uint64_t>(got);
        }
    }
    return 0;
}

CopyResult PosixFileSystem::streamInto(int source, int target, Fingerprinter* fingerprint) {
    // The kernel copies without the data passing through the program; where it cannot (another
    // file system on old kernels, or the disk-full seam counting bytes), or where the data is
    // to be fingerprinted on the way, or where a trace must see every byte, a fixed buffer does.
    if (!faults_.bytesLeft && fingerprint == nullptr && !trace_) {
        bool first = true;
        for (;;) {
            ssize_t got = ::copy_file_range(source, nullptr, target, nullptr, std::size_t{1} << 30, 0);
            if (got > 0) {
                first = false;
                continue;
            }
            if (got == 0) {
                if (first) {
                    break; // an empty file, or one the kernel reports as empty: read it to be sure
                }
                return {};
            }
            if (errno == EINTR) {
                continue;
            }
            if (first && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                          errno == EBADF)) {
                break;
            }
            return {windowsErrorFromErrno(errno), CopyResult::Side::Target};
        }
    }
    static thread_local std::vector<char> buffer(std::size_t{1} << 20);
    for (;;) {
        ssize_t got = ::read(source, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {windowsErrorFromErrno(errno), CopyResult::Side::Source};
        }
        if (got == 0) {
            return {};
        }
        if (fingerprint != nullptr) {
            fingerprint->add(buffer.data(), static_cast<std::size_t>(got));
        }
        if (auto error = writeChunk(target, buffer.data(), static_cast<std::size_t>(got))) {
            return {error, CopyResult::Side::Target};
        }
    }
}

std::uint32_t PosixFileSystem::commitTemporary(Temporary& temporary, std::uint32_t result,
                                               const std::string& hostTarget) {
    UniqueFd fd(temporary.fd);
    temporary.fd = -1;
    // The data (and the size that reads it back) must be on the disk before the rename makes
    // it the only copy; the folder entry follows with the folder's own sync.
    if (result == 0 && traced::flushFile(trace_.get(), fd.get(), traced::FlushKind::DataOnly) != 0) {
        result = windowsErrorFromErrno(errno);
    }
    if (int error = fd.close(); error != 0 && result == 0) {
        result = windowsErrorFromErrno(error);
    }
    if (result == 0 && traced::rename(trace_.get(), temporary.path, hostTarget) != 0) {
        result = windowsErrorFromErrno(errno);
    }
    if (result != 0) {
        traced::remove(trace_.get(), temporary.path);
    }
    return result;
}

std::uint32_t PosixFileSystem::replaceFile(const std::string& hostTarget, const std::string& content) {
    if (writeRefused(hostTarget) || isDirectory(hostTarget)) {
        return kAccessDenied;
    }
    const std::string folder = hostFolderOf(hostTarget);
    Temporary temporary = createTemporary(folder);
    if (temporary.fd < 0) {
        return openError(temporary.error);
    }
    std::uint32_t result = writeChunk(temporary.fd, content.data(), content.size());
    result = commitTemporary(temporary, result, hostTarget);
    if (result == 0) {
        result = syncHostFolder(folder);
    }
    return result;
}

std::uint32_t PosixFileSystem::syncHostFolder(const std::string& hostFolder) {
    const std::string folder = hostFolder.empty() ? "." : hostFolder;
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        return windowsErrorFromErrno(errno);
    }
    if (traced::flushFolder(trace_.get(), fd.get(), folder) != 0) {
        return windowsErrorFromErrno(errno);
    }
    return 0;
}

CopyResult PosixFileSystem::copyFile(const std::string& source, const std::string& target,
                                     Fingerprint fingerprint) {
    return placeAlone(stageCopy(source, target, fingerprint));
}

CopyResult PosixFileSystem::writeStream(ByteSource& source, const std::string& target,
                                        Fingerprint fingerprint) {
    return placeAlone(stageStream(source, target, fingerprint));
}

std::uint32_t PosixFileSystem::moveFile(const std::string& source, const std::string& target) {
    auto hostSource = hostPath(source);
    auto hostTarget = hostPath(target);
    if (!hostSource || !hostTarget || hostSource->empty() || hostTarget->empty()) {
        return kPathNotFound;
    }
    if (writeRefused(*hostTarget) || writeRefused(*hostSource)) {
        return kAccessDenied;
    }
    if (traced::rename(trace_.get(), *hostSource, *hostTarget) != 0) {
        return openError(errno);
    }
    return syncHostFolder(hostFolderOf(*hostTarget));
}

std::uint32_t PosixFileSystem::removeFile(const std::string& path) {
    if (auto error = removeUnflushed(path)) {
        return error;
    }
    return syncHostFolder(hostFolderOf(*hostPath(path)));
}

std::uint32_t PosixFileSystem::removeUnflushed(const std::string& path) {
    auto host = hostPath(path);
    if (!host || host->empty() || endsWithSeparator(path)) {
        return kPathNotFound;
    }
    if (writeRefused(*host)) {
        return kAccessDenied;
    }
    if (isDirectory(*host)) {
        return kAccessDenied;
    }
    if (traced::remove(trace_.get(), *host) != 0) {
        return windowsErrorFromErrno(errno);
    }
    return 0;
}

std::optional<std::uint64_t> PosixFileSystem::fileSize(const std::string& path) {
    auto host = hostPath(path);
    struct stat info {};
    if (!host || host->empty() || !statPath(*host, info) || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::optional<std::string> PosixFileSystem::fingerprintFile(const std::string& path) {
    auto host = hostPath(path);
    if (!host || host->empty() || endsWithSeparator(path) || isDirectory(*host)) {
        return std::nullopt;
    }
    UniqueFd in(::open(host->c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) {
        return std::nullopt;
    }
    static thread_local std::vector<char> buffer(std::size_t{1} << 20);
    Fingerprinter hash;
    for (;;) {
        ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return hash.hex();
        }
        hash.add(buffer.data(), static_cast<std::size_t>(got));
    }
}

namespace {

// Runs work(0) ... work(count - 1) on up to `threads` threads, this one among them; where no
// thread can be started, this one does all.
void sideBySide(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            work(i);
        }
    };
    std::vector<std::thread> started;
    for (std::size_t k = 1; k < std::min(threads, count); ++k) {
        try {
            started.emplace_back(worker);
        } catch (const std::system_error&) {
            break;
        }
    }
    worker();
    for (std::thread& thread : started) {
        thread.join();
    }
}

} // namespace

std::vector<std::optional<std::string>> PosixFileSystem::fingerprintFiles(const std::vector<std::string>& paths) {
    std::vector<std::optional<std::string>> fingerprints(paths.size());
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    sideBySide(paths.size(), std::min<std::size_t>(cores, 4),
               [&](std::size_t i) { fingerprints[i] = fingerprintFile(paths[i]); });
    return fingerprints;
}

std::vector<std::uint32_t> PosixFileSystem::placeFiles(const std::vector<PlacedFile>& files) {
    std::vector<std::uint32_t> errors(files.size(), 0);
    // Each file that goes stays referenced until the whole batch is in place: a disk mounted to
    // discard freed blocks waits for each discard within the call that frees them, and those
    // waits then run side by side rather than one rename after another.
    std::vector<int> held;
    const auto release = [&held] {
        sideBySide(held.size(), 8, [&](std::size_t i) { ::close(held[i]); });
        held.clear();
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        // A few hundred descriptors at a time, well inside any process's limit.
        if (held.size() == 256) {
            release();
        }
        const PlacedFile& file = files[i];
        auto hostTo = hostPath(file.to);
        auto hostFrom = file.from.empty() ? std::optional<std::string>() : hostPath(file.from);
        if (!hostTo || hostTo->empty() || endsWithSeparator(file.to) ||
            (!file.from.empty() && (!hostFrom || hostFrom->empty()))) {
            errors[i] = kPathNotFound;
            continue;
        }
        if (writeRefused(*hostTo) || (hostFrom && writeRefused(*hostFrom)) || (!hostFrom && isDirectory(*hostTo))) {
            errors[i] = kAccessDenied;
            continue;
        }
        const int pin = ::open(hostTo->c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        const int result =
            hostFrom ? traced::rename(trace_.get(), *hostFrom, *hostTo) : traced::remove(trace_.get(), *hostTo);
        const int error = errno;
        if (result == 0) {
            if (pin >= 0) {
                held.push_back(pin);
            }
            continue;
        }
        if (pin >= 0) {
            ::close(pin);
        }
        struct stat info {};
        if (hostFrom && error == EXDEV) {
            errors[i] = moveAside(file.from, file.to);
        } else if (hostFrom && error == ENOENT && !statPath(*hostFrom, info)) {
            errors[i] = kFileNotFound;
        } else {
            errors[i] = hostFrom ? openError(error) : windowsErrorFromErrno(error);
        }
    }
    release();
    return errors;
}

std::uint32_t PosixFileSystem::writeFile(const std::string& path, const std::string& content) {
    auto host = hostPath(path);
    if (!host || endsWithSeparator(path) || host->empty()) {
        return kPathNotFound;
    }
    return replaceFile(*host, content);
}

std::uint32_t PosixFileSystem::syncFolders(const std::vector<std::string>& folders) {
    std::uint32_t first = 0;
    for (const auto& folder : folders) {
        auto host = hostPath(folder);
        std::uint32_t error = host ? syncHostFolder(*host) : kPathNotFound;
        if (first == 0) {
            first = error;
        }
    }
    return first;
}

void PosixFileSystem::removeTemporaries(const std::string& folder) {
    auto host = hostPath(folder);
    if (!host || host->empty()) {
        return;
    }
    DIR* dir = ::opendir(host->c_str());
    if (dir == nullptr) {
        return;
    }
    std::vector<std::string> stale;
    while (dirent* entry = ::readdir(dir)) {
        long pid = 0;
        if (isTemporaryName(entry->d_name, pid) && !processRunning(pid)) {
            stale.push_back(entry->d_name);
        }
    }
    ::closedir(dir);
    const std::string prefix = host->back() == '/' ? *host : *host + "/";
    for (const auto& name : stale) {
        traced::remove(trace_.get(), prefix + name);
    }
}

} // namespace obrinex

namespace obrinex {

namespace {

// The byte that runs lock, far past the process id the file holds, so that reading the id
// never meets the lock (Windows refuses reads of a locked range; the same offset is locked
// there).
constexpr off_t kLockedByte = off_t{1} << 30;

class PosixFileLock : public FileLock {
  public:
    PosixFileLock(int fd, LockKind kind, FileTrace* trace) : fd_(fd), kind_(kind), trace_(trace) {}
    PosixFileLock(const PosixFileLock&) = delete;
    PosixFileLock& operator=(const PosixFileLock&) = delete;
    // The holder's id goes with the lock, so that a folder at rest holds an empty lock file;
    // closing the last descriptor of an open-file-description lock releases it.
    ~PosixFileLock() override {
        if (kind_ == LockKind::Exclusive && traced::truncate(trace_, fd_, 0) != 0) {
            // An id left behind names a process that no longer holds the lock: harmless.
        }
        ::close(fd_);
    }

  private:
    int fd_;
    LockKind kind_;
    FileTrace* trace_;
};

std::string readHolder(int fd) {
    char buffer[32] = {};
    const ssize_t got = ::pread(fd, buffer, sizeof buffer - 1, 0);
    std::string text = got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
    const auto end = text.find_first_not_of("0123456789");
    return text.substr(0, end);
}

} // namespace

LockAttempt PosixFileSystem::tryLockFile(const std::string& path, LockKind kind, LockFileUse use) {
    LockAttempt attempt;
    auto host = hostPath(path);
    if (!host) {
        attempt.error = kPathNotFound;
        return attempt;
    }
    const bool exclusive = kind == LockKind::Exclusive;
    const bool create = exclusive && use == LockFileUse::CreateMissing;
    if (exclusive && writeRefused(*host)) {
        attempt.error = kAccessDenied;
        return attempt;
    }
    // A link is not followed, so that a lock file that someone made a link never leads the run
    // to write into the file it names; a pipe must not block the open.
    const int flags = (exclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    const int fd =
        create ? traced::create(trace_.get(), *host, flags | O_CREAT, 0666) : ::open(host->c_str(), flags);
    if (fd < 0) {
        attempt.error = errno == ENOENT && !create ? kFileNotFound : windowsErrorFromErrno(errno);
        return attempt;
    }
    if (!create && trace_) {
        trace_->opened(fd, *host);
    }
    struct stat info {};
    // A file with another name elsewhere is read beside, never emptied or written.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (exclusive && info.st_nlink > 1)) {
        attempt.error = kErrorNotPlainFile;
        ::close(fd);
        return attempt;
    }
    // An open-file-description lock belongs to this descriptor, not to the process, and it
    // conflicts with the record locks of lockf and of Wine's LockFileEx on the same byte.
    struct flock lock {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLockedByte;
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        const int error = errno;
        if (error == EAGAIN || error == EACCES) {
            attempt.holder = readHolder(fd);
        } else {
            attempt.error = windowsErrorFromErrno(error);
        }
        ::close(fd);
        return attempt;
    }
    // A tool that takes a whole-file flock on the lock file is respected too.
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        attempt.holder = readHolder(fd);
        ::close(fd);
        return attempt;
    }
    if (exclusive) {
        const std::string id = std::to_string(::getpid()) + "\n";
        if (traced::truncate(trace_.get(), fd, 0) != 0 ||
            traced::writeAt(trace_.get(), fd, id.data(), id.size(), 0) < 0) {
            // The id is a courtesy to those who wait; the lock holds without it.
        }
    }
    attempt.lock = std::make_unique<PosixFileLock>(fd, kind, trace_.get());
    return attempt;
}

} // namespace obrinex

namespace obrinex {

namespace {

// A copy in its temporary file; removed unless it was committed.
class PosixStagedCopy : public StagedCopy {
  public:
    PosixStagedCopy(std::string temporary, std::string target, FileTrace* trace)
        : temporary_(std::move(temporary)), target_(std::move(target)), trace_(trace) {}
    PosixStagedCopy(const PosixStagedCopy&) = delete;
    PosixStagedCopy& operator=(const PosixStagedCopy&) = delete;
    ~PosixStagedCopy() override {
        if (!committed_) {
            traced::remove(trace_, temporary_);
        }
    }

    std::unique_ptr<ByteSource> readBack() override {
        class FileSource : public ByteSource {
          public:
            explicit FileSource(int fd) : fd_(fd) {}
            std::size_t read(char* buffer, std::size_t size, std::uint32_t& error) override {
                for (;;) {
                    const ssize_t got = ::read(fd_.get(), buffer, size);
                    if (got >= 0) {
                        return static_cast<std::size_t>(got);
                    }
                    if (errno != EINTR) {
                        error = windowsErrorFromErrno(errno);
                        return 0;
                    }
                }
            }

          private:
            UniqueFd fd_;
        };
        const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return nullptr;
        }
        return std::make_unique<FileSource>(fd);
    }

    std::string temporary_;
    std::string target_;
    FileTrace* trace_;
    bool committed_ = false;
};

} // namespace

Staged PosixFileSystem::stageInto(const std::string& hostTarget, Fingerprint fingerprint,
                                  const std::function<CopyResult(int fd, Fingerprinter* hash)>& fill) {
    using Side = CopyResult::Side;
    if (writeRefused(hostTarget) || isDirectory(hostTarget)) {
        return {{kAccessDenied, Side::Target}, nullptr};
    }
    Temporary temporary = createTemporary(hostFolderOf(hostTarget));
    if (temporary.fd < 0) {
        return {{openError(temporary.error), Side::Target}, nullptr};
    }
    UniqueFd fd(temporary.fd);
    temporary.fd = -1;
    Fingerprinter hash;
    CopyResult result = fill(fd.get(), fingerprint == Fingerprint::Compute ? &hash : nullptr);
#ifdef __linux__
    // The disk starts on the data now, while the next files are written; the flush of all of
    // them later then waits for little.
    if (!result.failed()) {
        traced::startWriteBack(trace_.get(), fd.get());
    }
#endif
    if (int error = fd.close(); error != 0 && !result.failed()) {
        result = {windowsErrorFromErrno(error), Side::Target};
    }
    if (result.failed()) {
        traced::remove(trace_.get(), temporary.path);
        return {result, nullptr};
    }
    if (fingerprint == Fingerprint::Compute) {
        result.fingerprint = hash.hex();
    }
    return {result, std::make_unique<PosixStagedCopy>(temporary.path, hostTarget, trace_.get())};
}

Staged PosixFileSystem::stageCopy(const std::string& source, const std::string& target,
                                  Fingerprint fingerprint) {
    using Side = CopyResult::Side;
    auto hostTarget = hostPath(target);
    if (!hostTarget || endsWithSeparator(target) || hostTarget->empty()) {
        return {{kPathNotFound, Side::Target}, nullptr};
    }
    auto hostSource = hostPath(source);
    if (!hostSource || hostSource->empty() || endsWithSeparator(source)) {
        return {{kFileNotFound, Side::Source}, nullptr};
    }
    if (isDirectory(*hostSource)) {
        return {{kAccessDenied, Side::Source}, nullptr};
    }
    UniqueFd in(::open(hostSource->c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) {
        return {{windowsErrorFromErrno(errno), Side::Source}, nullptr};
    }
    return stageInto(*hostTarget, fingerprint,
                     [&](int fd, Fingerprinter* hash) { return streamInto(in.get(), fd, hash); });
}

Staged PosixFileSystem::stageStream(ByteSource& source, const std::string& target, Fingerprint fingerprint) {
    using Side = CopyResult::Side;
    auto hostTarget = hostPath(target);
    if (!hostTarget || endsWithSeparator(target) || hostTarget->empty()) {
        return {{kPathNotFound, Side::Target}, nullptr};
    }
    return stageInto(*hostTarget, fingerprint, [&](int fd, Fingerprinter* hash) -> CopyResult {
        static thread_local std::vector<char> buffer(std::size_t{1} << 20);
        for (;;) {
            std::uint32_t error = 0;
            const std::size_t got = source.read(buffer.data(), buffer.size(), error);
            if (error != 0) {
                return {error, Side::Source};
            }
            if (got == 0) {
                return {};
            }
            if (hash != nullptr) {
                hash->add(buffer.data(), got);
            }
            if (auto written = writeChunk(fd, buffer.data(), got)) {
                return {written, Side::Target};
            }
        }
    });
}

Staged PosixFileSystem::restage(Staged staged, const std::string& target) {
    using Side = CopyResult::Side;
    auto* copy = dynamic_cast<PosixStagedCopy*>(staged.copy.get());
    if (staged.result.failed() || copy == nullptr) {
        return FileSystem::restage(std::move(staged), target);
    }
    auto hostTarget = hostPath(target);
    if (!hostTarget || endsWithSeparator(target) || hostTarget->empty()) {
        return {{kPathNotFound, Side::Target}, nullptr};
    }
    if (writeRefused(*hostTarget) || isDirectory(*hostTarget)) {
        return {{kAccessDenied, Side::Target}, nullptr};
    }
    // A name of this process's own in the target's folder, which the rename then takes over.
    Temporary temporary = createTemporary(hostFolderOf(*hostTarget));
    if (temporary.fd < 0) {
        return {{openError(temporary.error), Side::Target}, nullptr};
    }
    ::close(temporary.fd);
    if (traced::rename(trace_.get(), copy->temporary_, temporary.path) != 0) {
        // Another file system (a folder mounted there): the bytes are copied after all.
        traced::remove(trace_.get(), temporary.path);
        return FileSystem::restage(std::move(staged), target);
    }
    copy->temporary_ = temporary.path;
    copy->target_ = *hostTarget;
    return staged;
}

std::vector<std::uint32_t> PosixFileSystem::flushStaged(const std::vector<StagedCopy*>& copies) {
    std::vector<std::uint32_t> errors(copies.size(), 0);
#ifdef __linux__
    // One wait for each file system the copies are on, rather than one for every file.
    std::map<dev_t, std::vector<std::size_t>> byDevice;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        struct stat info {};
        const auto& staged = static_cast<PosixStagedCopy&>(*copies[i]);
        byDevice[statPath(staged.temporary_, info) ? info.st_dev : 0].push_back(i);
    }
    std::vector<std::size_t> left;
    for (const auto& [device, members] : byDevice) {
        // A few files are flushed each on its own, without waiting for the rest of the disk.
        if (members.size() < 4) {
            left.insert(left.end(), members.begin(), members.end());
            continue;
        }
        const std::string& path = static_cast<PosixStagedCopy&>(*copies[members.front()]).temporary_;
        UniqueFd any(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (any.valid() && trace_) {
            trace_->opened(any.get(), path);
        }
        if (device == 0 || !any.valid() || traced::syncFileSystem(trace_.get(), any.get()) != 0) {
            left.insert(left.end(), members.begin(), members.end());
        }
    }
#else
    std::vector<std::size_t> left(copies.size());
    for (std::size_t i = 0; i < copies.size(); ++i) {
        left[i] = i;
    }
#endif
    for (std::size_t i : left) {
        const auto& staged = static_cast<PosixStagedCopy&>(*copies[i]);
        UniqueFd fd(::open(staged.temporary_.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.valid() && trace_) {
            trace_->opened(fd.get(), staged.temporary_);
        }
        if (!fd.valid() || traced::flushFile(trace_.get(), fd.get(), traced::FlushKind::DataOnly) != 0) {
            errors[i] = windowsErrorFromErrno(errno);
        }
    }
    return errors;
}

std::uint32_t PosixFileSystem::commitStaged(StagedCopy& copy) {
    auto& staged = static_cast<PosixStagedCopy&>(copy);
    staged.committed_ = true;
    if (traced::rename(trace_.get(), staged.temporary_, staged.target_) != 0) {
        const int error = errno;
        traced::remove(trace_.get(), staged.temporary_);
        return windowsErrorFromErrno(error);
    }
    return 0;
}

std::uint32_t PosixFileSystem::moveAside(const std::string& path, const std::string& keptAs) {
    auto hostSource = hostPath(path);
    auto hostKept = hostPath(keptAs);
    if (!hostSource || !hostKept || hostSource->empty() || hostKept->empty()) {
        return kPathNotFound;
    }
    if (writeRefused(*hostKept) || writeRefused(*hostSource)) {
        return kAccessDenied;
    }
    if (traced::rename(trace_.get(), *hostSource, *hostKept) == 0) {
        if (faults_.stopAfterMoves && (*faults_.stopAfterMoves)-- <= 1) {
            std::_Exit(137);
        }
        return 0;
    }
    if (errno != EXDEV) {
        return openError(errno);
    }
    // Another file system: the content is copied there whole, then the file goes.
    CopyResult copy = copyFile(path, keptAs);
    if (copy.failed()) {
        return copy.error;
    }
    return traced::remove(trace_.get(), *hostSource) == 0 ? 0 : windowsErrorFromErrno(errno);
}

} // namespace obrinex
