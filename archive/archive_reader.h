// An archive file read in place with libarchive: the index of its entries (names, kinds, sizes,
// encryption) and each entry's bytes as a stream, bounded by its declared size. It never
// writes a file and never follows a link; what an entry's name or kind means for a package is
// decided by its callers.
#pragma once

#include "archive/entry_names.h"
#include "platform/platform.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct archive;

namespace obrinex {

enum class ArchiveKind { Zip, SevenZip, Rar, Tar };
// "zip", "7z", "rar", "tar".
const char* archiveKindName(ArchiveKind kind);

enum class EntryKind { File, Directory, SymbolicLink, HardLink, Device };

struct ArchiveEntry {
    EntryName name; // Windows-1252
    EntryKind kind = EntryKind::File;
    std::optional<std::uint64_t> size; // as the archive declares it
    bool encrypted = false;
    std::size_t position = 0; // its header's place in the archive, from 0
};

// Why the entry is never read, as a phrase ("is a symbolic link"); nothing for a file or a
// folder that stays inside.
std::optional<std::string> refusalOf(const ArchiveEntry& entry);

// The code a copy fails with when the archive turns out damaged while it is read
// (ERROR_FILE_CORRUPT).
inline constexpr std::uint32_t kArchiveDamaged = 1392;

// Entries without a declared size are read up to this many bytes, and none is read beyond its
// declared size, so that an archive cannot make a copy fill the disk.
inline constexpr std::uint64_t kUndeclaredSizeLimit = std::uint64_t{1} << 31;

class ArchiveReader {
  public:
    struct Opened;
    // Reads the index of the archive at `hostPath` (UTF-8). `message` of the result says why
    // there is no reader: no archive of a kind it reads, or a damaged one.
    static Opened open(const std::string& hostPath);

    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;
    ~ArchiveReader();

    ArchiveKind kind() const { return kind_; }
    const std::vector<ArchiveEntry>& entries() const { return entries_; }

    // The bytes of one file entry of the index, read from the archive as they are asked for.
    // One stream at a time: opening another ends the one before.
    std::unique_ptr<ByteSource> openEntry(const ArchiveEntry& entry);

    // How many times the archive was opened and read from its start, for the benchmarks.
    std::size_t passes() const { return passes_; }

  private:
    class EntryStream;
    struct Free {
        void operator()(archive* handle) const;
    };
    using Handle = std::unique_ptr<archive, Free>;

    explicit ArchiveReader(std::string hostPath);
    // A new handle at the archive's start; the message of a failure.
    std::string reopen();
    // Moves the open handle to the header of entry `position`; false when the archive is
    // damaged on the way.
    bool seek(std::size_t position);

    std::string hostPath_;
    Handle handle_;
    // The entry whose header the handle read last (its data not yet read), or nothing.
    std::optional<std::size_t> current_;
    std::size_t headersRead_ = 0;
    ArchiveKind kind_ = ArchiveKind::Zip;
    std::vector<ArchiveEntry> entries_;
    // Keeps the data of the file entry at `position`, whose header was just read, when the
    // archive can only be read in order and the budget allows.
    void keepPassedOver(std::size_t position);

    std::size_t passes_ = 0;
    // Files passed over on the way to a later one, in an archive that is read only in order
    // (tar, 7z, RAR): kept in memory within a budget, so that asking for them next does not
    // read the archive from its start again.
    std::map<std::size_t, std::string> passedOver_;
    std::uint64_t passedOverBytes_ = 0;
    // Counts the streams opened; a stream whose number is not the last one has ended.
    std::uint64_t generation_ = 0;
};

struct ArchiveReader::Opened {
    std::unique_ptr<ArchiveReader> reader;
    std::optional<ArchiveKind> kind; // known even for a damaged archive, when its kind was read
    std::string message;             // UTF-8
};

} // namespace obrinex
