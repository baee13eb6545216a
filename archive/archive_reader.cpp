#include "archive/archive_reader.h"

#include "text/cp1252.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <fstream>

namespace obrinex {

namespace {

constexpr std::uint32_t kAccessDenied = 5;

std::string errorText(archive* handle, const char* otherwise) {
    const char* text = archive_error_string(handle);
    return text != nullptr && *text != '\0' ? text : otherwise;
}

EntryKind kindOf(archive_entry* entry) {
    if (archive_entry_hardlink(entry) != nullptr) {
        return EntryKind::HardLink;
    }
    switch (archive_entry_filetype(entry)) {
    case AE_IFDIR:
        return EntryKind::Directory;
    case AE_IFLNK:
        return EntryKind::SymbolicLink;
    case AE_IFREG:
    case 0: // archives from systems without file types mark only folders
        return EntryKind::File;
    default:
        return EntryKind::Device;
    }
}

std::optional<ArchiveKind> kindOfFormat(int format) {
    switch (format & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_ZIP:
        return ArchiveKind::Zip;
    case ARCHIVE_FORMAT_7ZIP:
        return ArchiveKind::SevenZip;
    case ARCHIVE_FORMAT_RAR:
    case ARCHIVE_FORMAT_RAR_V5:
        return ArchiveKind::Rar;
    case ARCHIVE_FORMAT_TAR:
        return ArchiveKind::Tar;
    default:
        return std::nullopt;
    }
}

// True when the file's last 64 KiB hold the record that ends a ZIP's central directory.
bool endsWithZipDirectory(const std::string& hostPath) {
    std::ifstream file(hostPath, std::ios::binary | std::ios::ate);
    const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : 0;
    const std::streamoff tail = std::min<std::streamoff>(size, 65536 + 22);
    std::string bytes(static_cast<std::size_t>(tail), '\0');
    file.seekg(size - tail);
    if (!file.read(bytes.data(), tail)) {
        return false;
    }
    return bytes.find(std::string("PK\x05\x06", 4)) != std::string::npos;
}

} // namespace

const char* archiveKindName(ArchiveKind kind) {
    switch (kind) {
    case ArchiveKind::Zip:
        return "zip";
    case ArchiveKind::SevenZip:
        return "7z";
    case ArchiveKind::Rar:
        return "rar";
    case ArchiveKind::Tar:
        return "tar";
    }
    return "";
}

std::optional<std::string> refusalOf(const ArchiveEntry& entry) {
    switch (entry.name.safety) {
    case NameSafety::Absolute:
        return "has an absolute name in the archive";
    case NameSafety::Drive:
        return "has a name with a drive letter in the archive";
    case NameSafety::ParentStep:
        return "has a name with \"..\" in the archive";
    case NameSafety::Inside:
        break;
    }
    if (entry.encrypted) {
        return "is encrypted in the archive";
    }
    switch (entry.kind) {
    case EntryKind::SymbolicLink:
        return "is a symbolic link in the archive";
    case EntryKind::HardLink:
        return "is a hard link in the archive";
    case EntryKind::Device:
        return "is a device or other special file in the archive";
    case EntryKind::File:
    case EntryKind::Directory:
        break;
    }
    return std::nullopt;
}

void ArchiveReader::Free::operator()(archive* handle) const {
    archive_read_free(handle);
}

ArchiveReader::ArchiveReader(std::string hostPath) : hostPath_(std::move(hostPath)) {}

ArchiveReader::~ArchiveReader() = default;

std::string ArchiveReader::reopen() {
    handle_.reset();
    current_.reset();
    headersRead_ = 0;
    Handle handle(archive_read_new());
    if (!handle) {
        return "out of memory";
    }
    // Only the kinds players get mods in, and only filters built into the library: a hostile
    // file must not start another program.
    archive* a = handle.get();
    archive_read_support_format_zip(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_tar(a);
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_lzma(a);
    archive_read_support_filter_zstd(a);
    if (archive_read_open_filename(a, hostPath_.c_str(), std::size_t{1} << 16) != ARCHIVE_OK) {
        return errorText(a, "cannot be opened");
    }
    handle_ = std::move(handle);
    ++passes_;
    return {};
}

ArchiveReader::Opened ArchiveReader::open(const std::string& hostPath) {
    Opened opened;
    std::unique_ptr<ArchiveReader> reader(new ArchiveReader(hostPath));
    if (std::string message = reader->reopen(); !message.empty()) {
        opened.message = message;
        return opened;
    }
    archive* a = reader->handle_.get();
    for (std::size_t position = 0;; ++position) {
        archive_entry* header = nullptr;
        const int status = archive_read_next_header(a, &header);
        opened.kind = kindOfFormat(archive_format(a));
        if (status == ARCHIVE_EOF) {
            break;
        }
        // Reading a header also skips the data of the one before, so damage anywhere shows here.
        if (status < ARCHIVE_WARN) {
            opened.message = errorText(a, "damaged");
            return opened;
        }
        const char* utf8 = archive_entry_pathname_utf8(header);
        auto name = utf8ToCp1252(utf8 != nullptr ? utf8 : "");
        // A name the program's code page cannot spell could not be named by the package.
        if (!name || name->empty()) {
            continue;
        }
        ArchiveEntry entry;
        entry.name = normalizeEntryName(*name);
        entry.kind = kindOf(header);
        if (archive_entry_size_is_set(header)) {
            entry.size = static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(header), 0));
        }
        entry.encrypted = archive_entry_is_encrypted(header) != 0;
        entry.position = position;
        reader->entries_.push_back(std::move(entry));
    }
    if (!opened.kind) {
        opened.message = "not an archive of a kind obrinex reads";
        return opened;
    }
    // A ZIP cut short loses its central directory at the end, and libarchive then reads the
    // entries that are left as if they were all.
    if (*opened.kind == ArchiveKind::Zip && !endsWithZipDirectory(hostPath)) {
        opened.message = "the ZIP file is cut short (it has no central directory)";
        return opened;
    }
    reader->kind_ = *opened.kind;
    reader->handle_.reset();
    opened.reader = std::move(reader);
    return opened;
}

bool ArchiveReader::seek(std::size_t position) {
    if (!handle_ || !current_ || *current_ >= position) {
        // The data of the entry at hand is read already, or lies behind: read from the start.
        if (!reopen().empty()) {
            return false;
        }
    }
    while (!current_ || *current_ < position) {
        archive_entry* header = nullptr;
        if (archive_read_next_header(handle_.get(), &header) < ARCHIVE_WARN) {
            handle_.reset();
            current_.reset();
            return false;
        }
        current_ = headersRead_++;
        if (*current_ < position && kind_ != ArchiveKind::Zip) {
            keepPassedOver(*current_);
        }
    }
    return true;
}

void ArchiveReader::keepPassedOver(std::size_t position) {
    // A ZIP is read at any entry and needs none of this; the others keep what fits.
    constexpr std::uint64_t kLargestKept = std::uint64_t{32} << 20;
    constexpr std::uint64_t kBudget = std::uint64_t{256} << 20;
    auto entry = std::lower_bound(entries_.begin(), entries_.end(), position,
                                  [](const ArchiveEntry& e, std::size_t p) { return e.position < p; });
    if (entry == entries_.end() || entry->position != position || entry->kind != EntryKind::File ||
        refusalOf(*entry) || !entry->size || *entry->size > kLargestKept ||
        passedOverBytes_ + *entry->size > kBudget || passedOver_.count(position) != 0) {
        return;
    }
    // One byte more than declared tells an entry that runs on; such an entry is not kept, and
    // reading it for a copy later names the damage.
    std::string data(static_cast<std::size_t>(*entry->size) + 1, '\0');
    std::size_t got = 0;
    while (got < data.size()) {
        const la_ssize_t n = archive_read_data(handle_.get(), data.data() + got, data.size() - got);
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (got == *entry->size) {
        data.resize(got);
        passedOverBytes_ += got;
        passedOver_.emplace(position, std::move(data));
    }
}

// Reads one entry's data and stops, as damage, at the first byte beyond its declared size.
class ArchiveReader::EntryStream : public ByteSource {
  public:
    EntryStream(ArchiveReader& reader, std::optional<std::uint64_t> declared, std::uint32_t failure)
        : reader_(reader), declared_(declared), failure_(failure), generation_(reader.generation_) {}

    std::size_t read(char* buffer, std::size_t size, std::uint32_t& error) override {
        if (failure_ != 0 || generation_ != reader_.generation_ || !reader_.handle_) {
            error = failure_ != 0 ? failure_ : kArchiveDamaged;
            return 0;
        }
        const std::uint64_t limit = declared_ ? *declared_ : kUndeclaredSizeLimit;
        // One byte more than is left tells an entry that runs on from one that ends.
        const std::uint64_t wanted = std::min<std::uint64_t>(size, limit - read_ + 1);
        const la_ssize_t got =
            archive_read_data(reader_.handle_.get(), buffer, static_cast<std::size_t>(wanted));
        if (got < 0) {
            return fail(error);
        }
        read_ += static_cast<std::uint64_t>(got);
        if (read_ > limit || (got == 0 && declared_ && read_ != *declared_)) {
            return fail(error);
        }
        return static_cast<std::size_t>(got);
    }

  private:
    std::size_t fail(std::uint32_t& error) {
        failure_ = kArchiveDamaged;
        error = failure_;
        // The handle stands somewhere in the middle of the damage: the next entry starts afresh.
        reader_.handle_.reset();
        reader_.current_.reset();
        return 0;
    }

    ArchiveReader& reader_;
    std::optional<std::uint64_t> declared_;
    std::uint32_t failure_;
    std::uint64_t generation_;
    std::uint64_t read_ = 0;
};

namespace {

class MemorySource : public ByteSource {
  public:
    explicit MemorySource(const std::string& data) : data_(data) {}
    std::size_t read(char* buffer, std::size_t size, std::uint32_t&) override {
        const std::size_t count = std::min(size, data_.size() - offset_);
        std::copy_n(data_.data() + offset_, count, buffer);
        offset_ += count;
        return count;
    }

  private:
    const std::string& data_;
    std::size_t offset_ = 0;
};

} // namespace

std::unique_ptr<ByteSource> ArchiveReader::openEntry(const ArchiveEntry& entry) {
    if (auto kept = passedOver_.find(entry.position); kept != passedOver_.end() && !refusalOf(entry)) {
        return std::make_unique<MemorySource>(kept->second);
    }
    ++generation_;
    std::uint32_t failure = 0;
    if (refusalOf(entry) || entry.kind != EntryKind::File) {
        failure = kAccessDenied;
    } else if (!seek(entry.position)) {
        failure = kArchiveDamaged;
    }
    return std::make_unique<EntryStream>(*this, entry.size, failure);
}

} // namespace obrinex
