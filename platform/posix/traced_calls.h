// The system calls by which the POSIX file system changes the disk, each optionally recorded
// in a trace: one JSON object a line, in the order the calls were made, so that a test can
// rebuild every state a crash could leave (tests/crash/explore.py). With no trace the wrappers
// are the plain calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>

namespace obrinex {

// Where the recorded operations go: a file that every operation is appended to as one line,
// written whole at once so that a killed process leaves only whole lines.
class FileTrace {
  public:
    // Opens (creates, or appends to) the trace file; nothing when it cannot be opened.
    static std::unique_ptr<FileTrace> open(const std::string& path);
    FileTrace(const FileTrace&) = delete;
    FileTrace& operator=(const FileTrace&) = delete;
    ~FileTrace();

    void record(const std::string& jsonObject);
    // The paths of the descriptors opened for writing, for the operations made through them.
    void opened(int fd, const std::string& path) { paths_[fd] = path; }
    std::string pathOf(int fd) const;

  private:
    explicit FileTrace(int fd) : fd_(fd) {}
    int fd_;
    std::map<int, std::string> paths_;
    std::uint64_t sequence_ = 0;
};

namespace traced {

// open() of a file for writing with O_CREAT (O_EXCL or not); recorded as a creation only when
// the file did not exist before. The descriptor, or -1 with errno set.
int create(FileTrace* trace, const std::string& path, int flags, mode_t mode);
// write() at the descriptor's current offset; pwrite() when `offset` is given.
ssize_t writeAt(FileTrace* trace, int fd, const void* data, std::size_t size, off_t offset = -1);
int truncate(FileTrace* trace, int fd, off_t size);
enum class FlushKind { DataOnly, Everything };
// fdatasync() or fsync() of a file.
int flushFile(FileTrace* trace, int fd, FlushKind kind);
// sync_file_range() starting the write-back of a file's data: it guarantees nothing after a
// crash, but is recorded so that the trace shows the order the program meant.
int startWriteBack(FileTrace* trace, int fd);
int rename(FileTrace* trace, const std::string& from, const std::string& to);
int remove(FileTrace* trace, const std::string& path);
int makeFolder(FileTrace* trace, const std::string& path, mode_t mode);
// fsync() of a folder (a descriptor opened with O_DIRECTORY), which makes the creations,
// renames and removals of its entries durable.
int flushFolder(FileTrace* trace, int folderFd, const std::string& path);
// syncfs() of the file system that holds `fd`.
int syncFileSystem(FileTrace* trace, int fd);

} // namespace traced

} // namespace obrinex
