// An archive file read in place with libarchive: the index of its entries (names, kinds, sizes,
// encryption) and each entry's bytes as a stream, bounded by its declared size. It never
// writes a file and never follows a link; what an entry's name or kind means for a package is
// decided by its callers. Every check the archive carries is compared: a compressed tar's whole
// stream when it is opened, the checks of single entries (ZIP, 7z, RAR) by verify(). A ZIP is
// read by its central directory alone. Names are read as the archive spells them, whatever the
// process's locale.
#pragma once

#include "archive/byte_input.h"
#include "archive/entry_names.h"
#include "archive/entry_spool.h"
#include "archive/stream_decoder.h"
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
    EntryName name; // the program's text
    EntryKind kind = EntryKind::File;
    std::optional<std::uint64_t> size; // as the archive declares it
    bool encrypted = false;
    std::size_t position = 0; // its header's place in the archive, from 0
    // The CRC-32 the archive keeps for the entry's bytes, compared as they are read (libarchive
    // does not for RAR's stored files).
    std::optional<std::uint32_t> crc;
    // A ZIP's stored entry, read again at the cost of reading the file again, unpacking nothing.
    bool stored = false;
};

// Why the entry is never read, as a phrase ("is a symbolic link"); nothing for a file or a
// folder that stays inside.
std::optional<std::string> refusalOf(const ArchiveEntry& entry);

// The code a copy fails with when the archive turns out damaged while it is read
// (ERROR_FILE_CORRUPT).
inline constexpr std::uint32_t kArchiveDamaged = kSourceDamaged;

// Entries without a declared size are read up to this many bytes, and none is read beyond its
// declared size, so that an archive cannot make a copy fill the disk.
inline constexpr std::uint64_t kUndeclaredSizeLimit = std::uint64_t{1} << 31;

class ArchiveReader {
  public:
    struct Opened;
    // Reads the index of the archive at `hostPath` (UTF-8), or of the bytes of `input`.
    // `message` of the result says why there is no reader: no archive of a kind it reads, or a
    // damaged one.
    // Names that say nothing of their encoding are read in the system's code page `codePage`
    // (entry_names.h).
    // With a spool, the entries of an archive that is read only in order at the cost of
    // unpacking it (a compressed tar, a 7z, a RAR) that are read on the way to another, in the
    // index pass or later, are kept there rather than dropped, so that no copy of the run reads
    // the archive again; small ones are kept in memory all the same.
    static Opened open(const std::string& hostPath, unsigned codePage = 1252, EntrySpool* spool = nullptr);
    static Opened open(std::unique_ptr<ByteInput> input, unsigned codePage = 1252, EntrySpool* spool = nullptr);

    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;
    ~ArchiveReader();

    ArchiveKind kind() const { return kind_; }
    const std::vector<ArchiveEntry>& entries() const { return entries_; }

    // Reads these file entries whole, in the archive's order, so that the check the archive
    // keeps for each is compared, keeping nothing but the reader's buffers. The damage found (the
    // entry's path, and why), "" when every check passed. A tar keeps no check of its own per
    // entry; its stream's were compared when it was opened.
    std::string verify(const std::vector<const ArchiveEntry*>& entries);

    // The bytes of one file entry of the index, read from the archive as they are asked for.
    // One stream at a time: opening another ends the one before. Entries opened in the
    // archive's order are read in one pass; each entry's check is compared at its end.
    std::unique_ptr<ByteSource> openEntry(const ArchiveEntry& entry);
    // After entries were read in order: reads a compressed tar's stream on to its end, whose
    // trailer holds the checks of all it gave. The damage found, "" when sound.
    std::string finishPass();
    // What the last entry that failed to be read found damaged ("" when none did).
    const std::string& damage() const { return streamDamage_; }
    // Where entries read on the way are kept; nothing without one.
    EntrySpool* spool() const { return spool_; }
    // The whole content of a file entry, read by a caller that holds it, kept for the next
    // stream of it within the budget of entries kept in memory.
    void remember(const ArchiveEntry& entry, const std::string& content);

    // How many times the archive was opened and read from its start, for the benchmarks.
    std::size_t passes() const { return passes_; }

  private:
    class EntryStream;
    struct Free {
        void operator()(archive* handle) const;
    };
    using Handle = std::unique_ptr<archive, Free>;

    explicit ArchiveReader(std::unique_ptr<ByteInput> input);
    unsigned codePage_ = 1252;
    // A new handle at the archive's start; the message of a failure.
    std::string reopen();
    // Moves the open handle to the header of entry `position`; false when the archive is
    // damaged on the way (the damage, with the entry's path, in streamDamage_).
    bool seek(std::size_t position);
    // The entry at `position` of the index; nothing for one the index left out.
    const ArchiveEntry* entryAt(std::size_t position) const;
    // Keeps the data of `entry`, whose header was just read, in the spool, when the archive is
    // one whose entries are passed over at a cost. False when nothing was kept (the handle is
    // gone when the entry turned out damaged).
    bool spoolPassedOver(const ArchiveEntry& entry);
    // The index pass: every header, and for ZIP the central directory they must match.
    std::string readIndex(std::optional<ArchiveKind>& kind);
    // Why the handle failed, for a message: the stream's damage or libarchive's error.
    std::string failure(const char* otherwise);

    // libarchive reads the file through these (archive_reader.cpp).
    friend struct ReaderCallbacks;
    std::int64_t readSome(const void** buffer);
    std::int64_t skip(std::int64_t request);
    std::int64_t seekTo(std::int64_t offset, int whence);

    std::unique_ptr<ByteInput> input_;
    Compression compression_ = Compression::None;
    std::unique_ptr<StreamDecoder> decoder_; // the pass's, for a compressed stream
    std::uint64_t offset_ = 0;               // the pass's place in an uncompressed file
    std::vector<char> buffer_;
    Handle handle_;
    // The entry whose header the handle read last (its data not yet read), or nothing.
    std::optional<std::size_t> current_;
    std::size_t headersRead_ = 0;
    ArchiveKind kind_ = ArchiveKind::Zip;
    std::vector<ArchiveEntry> entries_;
    // Keeps the data of the file entry at `position`, whose header was just read, when the
    // archive can only be read in order and the budget allows; false when it read none of it.
    bool keepPassedOver(std::size_t position);

    EntrySpool* spool_ = nullptr;
    bool spooling_ = false; // an entry passed over is being written into the spool
    std::size_t passes_ = 0;
    // Small files (a descriptor, a readme) read before they are asked for, kept within a small
    // budget: read in the index pass of a tar, or passed over on the way to a later one in an
    // archive that is read only in order (tar, 7z, RAR), so that asking for them does not read
    // the archive again.
    std::map<std::size_t, std::string> passedOver_;
    std::uint64_t passedOverBytes_ = 0;
    // Counts the streams opened; a stream whose number is not the last one has ended.
    std::uint64_t generation_ = 0;
    // What the last entry stream that failed found.
    std::string streamDamage_;
};

struct ArchiveReader::Opened {
    std::unique_ptr<ArchiveReader> reader;
    std::optional<ArchiveKind> kind; // known even for a damaged archive, when its kind was read
    std::string message;             // the program's text
};

} // namespace obrinex
