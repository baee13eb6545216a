/*
 * Gives the archive readers two random-access byte sources behind one interface. One is a regular
 * file held open by its descriptor and read with pread; the other is a string held in memory. The
 * factory functions return them as owned ByteInput pointers. readExactly loops over readAt until a
 * whole span arrives, and littleEndian turns header bytes into numbers. A file's size is fixed at
 * open from fstat, so reads past that size return 0 even if the file has since grown.
 */
#include "archive/byte_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace obrinex {

namespace {

class FileInput : public ByteInput {
  public:
    // Takes ownership of the descriptor, which the destructor closes; copying is deleted so that
    // it is closed only once.
    FileInput(int fd, const struct stat& status) : fd_(fd), status_(status) {}
    ~FileInput() override { ::close(fd_); }
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;

    std::uint64_t size() const override { return static_cast<std::uint64_t>(status_.st_size); }

    std::int64_t readAt(std::uint64_t offset, void* buffer, std::size_t size) override {
        if (offset >= this->size()) {
            return 0;
        }
        // Clamps the read to the size seen at open: 100 bytes asked at offset 950 of a 1000-byte
        // file read 50.
        size = static_cast<std::size_t>(std::min<std::uint64_t>(size, this->size() - offset));
        for (;;) {
            const ssize_t got = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
            // A read interrupted by a signal is retried; any other error returns -1 with errno
            // set.
            if (got >= 0 || errno != EINTR) {
                return got;
            }
        }
    }

    // The file is read through the descriptor it was opened with, so another file renamed over
    // its path changes nothing; one written in place shows in its size or time.
    bool changed() override {
        struct stat now {};
        return ::fstat(fd_, &now) != 0 || now.st_size != status_.st_size ||
               now.st_mtim.tv_sec != status_.st_mtim.tv_sec || now.st_mtim.tv_nsec != status_.st_mtim.tv_nsec;
    }

  private:
    int fd_;
    struct stat status_;
};

class MemoryInput : public ByteInput {
  public:
    explicit MemoryInput(std::string bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::int64_t readAt(std::uint64_t offset, void* buffer, std::size_t size) override {
        if (offset >= bytes_.size()) {
            return 0;
        }
        const std::size_t count = std::min<std::size_t>(size, bytes_.size() - static_cast<std::size_t>(offset));
        std::memcpy(buffer, bytes_.data() + offset, count);
        return static_cast<std::int64_t>(count);
    }

  private:
    std::string bytes_;
};

} // namespace

std::unique_ptr<ByteInput> openFileInput(const std::string& hostPath, std::string& message) {
    const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        message = std::strerror(errno);
        return nullptr;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        message = S_ISREG(status.st_mode) ? std::strerror(errno) : "not a file";
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FileInput>(fd, status);
}

std::unique_ptr<ByteInput> memoryInput(std::string bytes) {
    return std::make_unique<MemoryInput>(std::move(bytes));
}

bool readExactly(ByteInput& input, std::uint64_t offset, std::string& out, std::size_t size) {
    out.assign(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        // A short read is followed by another at the advanced offset; a 0 or -1 ends the loop with
        // false, leaving `out` at full size but only partly filled.
        const std::int64_t n = input.readAt(offset + got, out.data() + got, size - got);
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

std::uint64_t littleEndian(const unsigned char* p, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = value << 8 | p[i];
    }
    return value;
}

} // namespace obrinex
