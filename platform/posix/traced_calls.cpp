/*
 * Wraps each disk-changing system call so that, when a trace is given, it runs the call and then
 * appends one JSON line describing it. The line is built by note and written by FileTrace::record,
 * which puts a sequence number first. Paths pass through jsonString so that bytes that are not
 * UTF-8 survive, and written data is recorded as hex. FileTrace keeps a map from descriptor to
 * path, filled by create, so that later writes, truncations and flushes through that descriptor
 * name their file. Recording leaves errno as the call set it.
 */
#include "platform/posix/traced_calls.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace obrinex {

namespace {

// The length of the valid UTF-8 sequence at `at`, 0 when the bytes there are none.
std::size_t utf8Length(const std::string& text, std::size_t at) {
    const auto b0 = static_cast<unsigned char>(text[at]);
    // Lead bytes F0 to F4 give 4, E0 and above give 3, and C2 to DF give 2. Bytes 80 to C1 give 0:
    // these are continuation bytes and the overlong leads C0 and C1. Bytes F5 to FF fall into the
    // 3 branch here, so the test below rejects them separately.
    std::size_t length = b0 >= 0xF0 && b0 <= 0xF4 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 && b0 <= 0xDF ? 2 : 0;
    // A sequence cut off by the end of the text is rejected too: "\xE2\x82" at the end gives
    // length 3 but only 2 bytes remain.
    if (b0 >= 0xF5 || length == 0 || at + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    // Safe because a nonzero length is at least 2, so a second byte exists and was checked above.
    const auto b1 = static_cast<unsigned char>(text[at + 1]);
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 >= 0xA0) || (b0 == 0xF0 && b1 < 0x90) ||
        (b0 == 0xF4 && b1 >= 0x90)) {
        return 0;
    }
    return length;
}

// A host path as a JSON string. A byte that is no UTF-8 is written as the lone surrogate U+DC00
// plus its value, as Python's "surrogateescape" reads file names, so that a reader gets the
// host's bytes back (os.fsencode).
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else if (byte < 0x80) {
            out += c;
        } else if (const std::size_t length = utf8Length(text, i); length > 0) {
            // A valid multibyte sequence is copied as it stands, and i is moved to its last byte.
            out.append(text, i, length);
            i += length - 1;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\udc%02x", byte);
            out += escaped;
        }
    }
    return out + "\"";
}

std::string hex(const void* data, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        // High nibble first, so byte A5 gives "a5".
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0F];
    }
    return out;
}

// Records `fields` (the members after "op") for a call that returned `result`; a failed call
// is recorded with its errno, which the call's caller still finds in errno afterwards.
void note(FileTrace* trace, const char* op, const std::string& fields, long long result) {
    // errno is saved first, since building the line and writing it may change errno before the
    // caller reads it.
    const int saved = errno;
    std::string line = std::string("{\"op\":\"") + op + "\"" + fields;
    if (result < 0) {
        line += ",\"errno\":" + std::to_string(saved);
    }
    trace->record(line + "}");
    errno = saved;
}

} // namespace

std::unique_ptr<FileTrace> FileTrace::open(const std::string& path) {
    // O_APPEND puts each line at the end of whatever the file already holds, and O_CLOEXEC keeps
    // the descriptor from a program started by exec.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    return std::unique_ptr<FileTrace>(new FileTrace(fd));
}

FileTrace::~FileTrace() {
    ::close(fd_);
}

void FileTrace::record(const std::string& jsonObject) {
    // The sequence number goes first so that a reader can tell a lost line.
    std::string line = "{\"seq\":" + std::to_string(sequence_++) + "," + jsonObject.substr(1) + "\n";
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t got = ::write(fd_, line.data() + written, line.size() - written);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A zero-byte write or any error other than EINTR abandons the rest of the line.
        if (got <= 0) {
            return; // a trace that cannot be written is a test's problem, not the run's
        }
        written += static_cast<std::size_t>(got);
    }
}

std::string FileTrace::pathOf(int fd) const {
    auto found = paths_.find(fd);
    // A descriptor that create never saw is named by its number, for example "fd:5".
    return found == paths_.end() ? "fd:" + std::to_string(fd) : found->second;
}

namespace traced {

int create(FileTrace* trace, const std::string& path, int flags, mode_t mode) {
    if (trace == nullptr) {
        return ::open(path.c_str(), flags, mode);
    }
    struct stat info {};
    // With O_EXCL a successful open means the file was new, so no stat is made. Otherwise the stat
    // before the open tells whether the open creates the file. An open that fails on a missing
    // file is still recorded as a failed creation, with its errno.
    const bool existed = (flags & O_EXCL) == 0 && ::stat(path.c_str(), &info) == 0;
    const int fd = ::open(path.c_str(), flags, mode);
    if (fd >= 0) {
        trace->opened(fd, path);
    }
    if (!existed) {
        note(trace, "create", ",\"path\":" + jsonString(path), fd);
    }
    return fd;
}

ssize_t writeAt(FileTrace* trace, int fd, const void* data, std::size_t size, off_t offset) {
    if (trace == nullptr) {
        return offset < 0 ? ::write(fd, data, size) : ::pwrite(fd, data, size, offset);
    }
    // With no offset, the current position is read before the write, so the record shows where the
    // data landed.
    const off_t at = offset < 0 ? ::lseek(fd, 0, SEEK_CUR) : offset;
    const ssize_t got = offset < 0 ? ::write(fd, data, size) : ::pwrite(fd, data, size, offset);
    note(trace, "write",
         ",\"path\":" + jsonString(trace->pathOf(fd)) + ",\"offset\":" + std::to_string(at) + ",\"data\":\"" +
             hex(data, got > 0 ? static_cast<std::size_t>(got) : 0) + "\"",
         got);
    return got;
}

int truncate(FileTrace* trace, int fd, off_t size) {
    const int result = ::ftruncate(fd, size);
    if (trace != nullptr) {
        note(trace, "truncate",
             ",\"path\":" + jsonString(trace->pathOf(fd)) + ",\"size\":" + std::to_string(size), result);
    }
    return result;
}

int flushFile(FileTrace* trace, int fd, FlushKind kind) {
    const int result = kind == FlushKind::DataOnly ? ::fdatasync(fd) : ::fsync(fd);
    if (trace != nullptr) {
        note(trace, "flush",
             ",\"path\":" + jsonString(trace->pathOf(fd)) + ",\"call\":\"" +
                 (kind == FlushKind::DataOnly ? "fdatasync" : "fsync") + "\"",
             result);
    }
    return result;
}

int startWriteBack(FileTrace* trace, int fd) {
    // An offset and length of 0 cover the whole file; this flag starts the write-back without
    // waiting for it.
    const int result = ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (trace != nullptr) {
        note(trace, "writeback", ",\"path\":" + jsonString(trace->pathOf(fd)), result);
    }
    return result;
}

int rename(FileTrace* trace, const std::string& from, const std::string& to) {
    const int result = ::rename(from.c_str(), to.c_str());
    if (trace != nullptr) {
        note(trace, "rename", ",\"from\":" + jsonString(from) + ",\"to\":" + jsonString(to), result);
    }
    return result;
}

int remove(FileTrace* trace, const std::string& path) {
    // unlink, so this removes files only, never folders.
    const int result = ::unlink(path.c_str());
    if (trace != nullptr) {
        note(trace, "remove", ",\"path\":" + jsonString(path), result);
    }
    return result;
}

int makeFolder(FileTrace* trace, const std::string& path, mode_t mode) {
    const int result = ::mkdir(path.c_str(), mode);
    if (trace != nullptr) {
        note(trace, "mkdir", ",\"path\":" + jsonString(path), result);
    }
    return result;
}

int flushFolder(FileTrace* trace, int folderFd, const std::string& path) {
    // The path serves only the record; the folder must already be open as folderFd.
    const int result = ::fsync(folderFd);
    if (trace != nullptr) {
        note(trace, "flushFolder", ",\"path\":" + jsonString(path), result);
    }
    return result;
}

int syncFileSystem(FileTrace* trace, int fd) {
    const int result = ::syncfs(fd);
    if (trace != nullptr) {
        note(trace, "syncfs", ",\"path\":" + jsonString(trace->pathOf(fd)), result);
    }
    return result;
}

} // namespace traced

} // namespace obrinex
