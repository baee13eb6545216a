#include "archive/archive_reader.h"

#include "archive/rar_headers.h"
#include "archive/zip_directory.h"
#include "text/cp1252.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <locale.h>

namespace obrinex {

namespace {

constexpr std::uint32_t kAccessDenied = 5;
constexpr std::size_t kReadBuffer = std::size_t{1} << 18;

// A ZIP is read at any entry and needs no entry kept in passing; the others keep small files
// (a descriptor, a readme), within a budget that keeps the process small whatever the archive.
constexpr std::uint64_t kLargestKept = std::uint64_t{64} << 10;
constexpr std::uint64_t kKeptBudget = std::uint64_t{1} << 20;

// libarchive hands names over in the multibyte encoding of the calling thread's locale, and
// fails for every name beyond ASCII under the C locale. Around each call the thread uses a
// UTF-8 locale of its own instead, so that names read the same whatever LANG says: names the
// archive keeps in Unicode arrive as UTF-8, and names it keeps as bytes arrive as those bytes.
class Utf8Locale {
  public:
    Utf8Locale() {
        static const locale_t utf8 = [] {
            for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
                if (locale_t found = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr))) {
                    return found;
                }
            }
            return static_cast<locale_t>(nullptr);
        }();
        if (utf8 != nullptr) {
            previous_ = ::uselocale(utf8);
        }
    }
    ~Utf8Locale() {
        if (previous_ != nullptr) {
            ::uselocale(previous_);
        }
    }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

  private:
    locale_t previous_ = nullptr;
};

// libarchive's reason, as one sentence without its end: some of its messages end with a line
// break or a full stop, and the program's own text goes on after it.
std::string errorText(archive* handle, const char* otherwise) {
    const char* text = handle != nullptr ? archive_error_string(handle) : nullptr;
    std::string reason = text != nullptr ? text : "";
    while (!reason.empty() && (std::isspace(static_cast<unsigned char>(reason.back())) || reason.back() == '.')) {
        reason.pop_back();
    }
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    return textOfHostName(reason.empty() ? otherwise : reason);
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

// A header as libarchive read it in the index pass.
struct Header {
    std::optional<std::string> name; // its bytes; nothing when libarchive could not give them
    EntryKind kind = EntryKind::File;
    std::optional<std::uint64_t> size;
    bool encrypted = false;
};

// The entry of a tar, 7z or RAR header: its name read as such archives spell names.
ArchiveEntry plainEntry(const Header& header, ArchiveKind kind, std::size_t position, unsigned codePage) {
    ArchiveEntry entry;
    entry.name = normalizeEntryName(textOfEntryName(
        header.name.value_or(""), kind == ArchiveKind::Tar ? NameSpelling::UnicodeOrWindows : NameSpelling::UnicodeOrDos,
        codePage));
    entry.size = header.size;
    entry.encrypted = header.encrypted;
    entry.kind = header.kind;
    entry.position = position;
    return entry;
}

// True for a 7z whose start header places its index beyond the file's end: a download cut short,
// for which libarchive gives no reason.
bool sevenZipCutShort(ByteInput& input) {
    std::string head;
    if (!readExactly(input, 0, head, 32) || head.compare(0, 6, "7z\xBC\xAF\x27\x1C") != 0) {
        return false;
    }
    // The start header's own CRC tells a cut file from a damaged header.
    const auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
    if (crc32(0, bytes + 12, 20) != littleEndian(bytes + 8, 4)) {
        return false;
    }
    const std::uint64_t offset = littleEndian(bytes + 12, 8), size = littleEndian(bytes + 20, 8);
    const std::uint64_t room = input.size() - 32;
    return offset > room || size > room - offset;
}

} // namespace

struct ReaderCallbacks {
    static la_ssize_t read(archive* handle, void* reader, const void** buffer) {
        auto& self = *static_cast<ArchiveReader*>(reader);
        const std::int64_t got = self.readSome(buffer);
        if (got < 0) {
            archive_set_error(handle, EIO, "%s",
                              self.decoder_ ? self.decoder_->damage().c_str() : "it cannot be read");
        }
        return static_cast<la_ssize_t>(got);
    }
    static la_int64_t skip(archive*, void* reader, la_int64_t request) {
        return static_cast<ArchiveReader*>(reader)->skip(request);
    }
    static la_int64_t seek(archive*, void* reader, la_int64_t offset, int whence) {
        return static_cast<ArchiveReader*>(reader)->seekTo(offset, whence);
    }
};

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

ArchiveReader::ArchiveReader(std::unique_ptr<ByteInput> input)
    : input_(std::move(input)), buffer_(kReadBuffer) {}

ArchiveReader::~ArchiveReader() {
    Utf8Locale utf8;
    handle_.reset();
}

std::int64_t ArchiveReader::readSome(const void** buffer) {
    *buffer = buffer_.data();
    std::int64_t got = 0;
    if (decoder_) {
        got = decoder_->read(buffer_.data(), buffer_.size());
    } else {
        got = input_->readAt(offset_, buffer_.data(), buffer_.size());
        if (got > 0) {
            offset_ += static_cast<std::uint64_t>(got);
        }
    }
    if (spooling_ && spool_->reading) {
        spool_->reading(decoder_ ? decoder_->inputRead() : offset_, input_->size());
    }
    return got;
}

std::int64_t ArchiveReader::skip(std::int64_t request) {
    // A compressed stream is skipped by reading it, which libarchive does when this skips none.
    if (decoder_ || request <= 0) {
        return 0;
    }
    const std::uint64_t skipped = std::min<std::uint64_t>(static_cast<std::uint64_t>(request),
                                                          input_->size() - std::min(offset_, input_->size()));
    offset_ += skipped;
    return static_cast<std::int64_t>(skipped);
}

std::int64_t ArchiveReader::seekTo(std::int64_t offset, int whence) {
    if (decoder_) {
        return ARCHIVE_FATAL;
    }
    const std::int64_t base = whence == SEEK_SET   ? 0
                              : whence == SEEK_CUR ? static_cast<std::int64_t>(offset_)
                                                   : static_cast<std::int64_t>(input_->size());
    if (offset < -base || base + offset > static_cast<std::int64_t>(input_->size())) {
        return ARCHIVE_FATAL;
    }
    offset_ = static_cast<std::uint64_t>(base + offset);
    return static_cast<std::int64_t>(offset_);
}

std::string ArchiveReader::failure(const char* otherwise) {
    if (decoder_ && !decoder_->damage().empty()) {
        return textOfHostName(decoder_->damage());
    }
    return errorText(handle_.get(), otherwise);
}

std::string ArchiveReader::reopen() {
    handle_.reset();
    current_.reset();
    headersRead_ = 0;
    if (passes_ > 0 && input_->changed()) {
        return "the file changed while it was read";
    }
    decoder_ = compression_ == Compression::None ? nullptr : StreamDecoder::make(compression_, *input_);
    offset_ = 0;
    Handle handle(archive_read_new());
    if (!handle) {
        return "out of memory";
    }
    // Only the kinds players get mods in; a compressed stream is undone by the decoder above and
    // holds a tar. No filter of libarchive's is used, and none starts another program. A ZIP is
    // read only by its central directory: its streaming reader, which reads local headers, is
    // not offered.
    archive* a = handle.get();
    archive_read_support_format_tar(a);
    if (!decoder_) {
        archive_read_support_format_zip_seekable(a);
        archive_read_support_format_7zip(a);
        archive_read_support_format_rar(a);
        archive_read_support_format_rar5(a);
        archive_read_set_skip_callback(a, &ReaderCallbacks::skip);
        archive_read_set_seek_callback(a, &ReaderCallbacks::seek);
    }
    archive_read_set_read_callback(a, &ReaderCallbacks::read);
    archive_read_set_callback_data(a, this);
    handle_ = std::move(handle);
    if (archive_read_open1(a) != ARCHIVE_OK) {
        std::string message = failure("cannot be opened");
        handle_.reset();
        return message;
    }
    ++passes_;
    return {};
}

ArchiveReader::Opened ArchiveReader::open(const std::string& hostPath, unsigned codePage, EntrySpool* spool) {
    std::string message;
    auto input = openFileInput(hostPath, message);
    if (!input) {
        Opened opened;
        opened.message = "it cannot be opened (" + textOfHostName(message) + ")";
        return opened;
    }
    return open(std::move(input), codePage, spool);
}

ArchiveReader::Opened ArchiveReader::open(std::unique_ptr<ByteInput> input, unsigned codePage, EntrySpool* spool) {
    Utf8Locale utf8;
    Opened opened;
    std::unique_ptr<ArchiveReader> reader(new ArchiveReader(std::move(input)));
    reader->codePage_ = codePage;
    reader->spool_ = spool;
    reader->compression_ = compressionOf(*reader->input_);
    opened.message = reader->readIndex(opened.kind);
    reader->handle_.reset();
    reader->decoder_.reset();
    if (opened.message.empty()) {
        reader->kind_ = *opened.kind;
        opened.reader = std::move(reader);
    }
    return opened;
}

std::string ArchiveReader::readIndex(std::optional<ArchiveKind>& kind) {
    // Why the archive cannot be read, with its kind where that is known all the same.
    const auto unreadable = [&](std::string message) {
        if (kind == ArchiveKind::SevenZip && compression_ == Compression::None && sevenZipCutShort(*input_)) {
            return std::string("it is cut short");
        }
        if (kind) {
            return message;
        }
        if (compression_ == Compression::None && beginsLikeZip(*input_)) {
            // Only a ZIP's end record tells libarchive that the file is one.
            kind = ArchiveKind::Zip;
            std::string damage = readZipDirectory(*input_).damage;
            return damage.empty() ? message : damage;
        }
        if (decoder_ && !decoder_->damage().empty()) {
            // What a compressed stream is read for here is a tar.
            kind = ArchiveKind::Tar;
            return message;
        }
        return message;
    };
    if (std::string message = reopen(); !message.empty()) {
        return unreadable(message);
    }
    archive* a = handle_.get();
    std::vector<Header> headers;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(a, &entry);
        kind = kindOfFormat(archive_format(a));
        if (status == ARCHIVE_EOF) {
            break;
        }
        const char* name = status >= ARCHIVE_WARN ? archive_entry_pathname(entry) : nullptr;
        // A warning is taken only for a ZIP name that libarchive could not convert, which the
        // central directory gives all the same; any other means a damaged header. Reading a
        // header also skips the data of the one before, so damage anywhere shows here.
        if (status != ARCHIVE_OK && !(status == ARCHIVE_WARN && name == nullptr && kind == ArchiveKind::Zip)) {
            return unreadable(failure("it is damaged"));
        }
        Header header;
        if (name != nullptr) {
            header.name = name;
        }
        header.kind = kindOf(entry);
        if (archive_entry_size_is_set(entry)) {
            header.size = static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0));
        }
        header.encrypted = archive_entry_is_encrypted(entry) != 0;
        // A tar's data is read in this pass all the same; small files are kept on the way, so
        // that reading the descriptor does not read the stream again.
        if (kind == ArchiveKind::Tar && header.kind == EntryKind::File && !header.encrypted && header.size &&
            *header.size <= kLargestKept && passedOverBytes_ + *header.size <= kKeptBudget) {
            std::string data(static_cast<std::size_t>(*header.size) + 1, '\0');
            std::size_t got = 0;
            while (got < data.size()) {
                const la_ssize_t n = archive_read_data(a, data.data() + got, data.size() - got);
                if (n <= 0) {
                    break;
                }
                got += static_cast<std::size_t>(n);
            }
            if (got == *header.size) {
                data.resize(got);
                passedOverBytes_ += got;
                passedOver_.emplace(headers.size(), std::move(data));
            }
        } else if (kind == ArchiveKind::Tar && decoder_ && spool_ && header.kind == EntryKind::File) {
            // A compressed tar is unpacked whole here: its files go to the spool on the way, so
            // that the copies need not unpack it again.
            const ArchiveEntry plain = plainEntry(header, *kind, headers.size(), codePage_);
            if (!plain.name.path.empty() && !refusalOf(plain) && !spoolPassedOver(plain) && !handle_) {
                return unreadable(decoder_->damage().empty() ? streamDamage_ : textOfHostName(decoder_->damage()));
            }
        }
        headers.push_back(std::move(header));
    }
    if (!kind) {
        return "it is no archive of a kind obrinex reads";
    }
    // A compressed stream's checks come at its end, past the tar's own end.
    if (decoder_ && !decoder_->finish()) {
        return textOfHostName(decoder_->damage());
    }

    std::vector<ZipRecord> records;
    if (*kind == ArchiveKind::Zip) {
        ZipDirectory directory = readZipDirectory(*input_);
        if (!directory.damage.empty()) {
            return directory.damage;
        }
        // libarchive reads the entries in the order of their local headers, each at the place the
        // directory gives; each must be the entry that the directory names there.
        records = std::move(directory.records);
        std::stable_sort(records.begin(), records.end(),
                         [](const ZipRecord& a, const ZipRecord& b) { return a.localOffset < b.localOffset; });
        if (records.size() != headers.size()) {
            return "its central directory and its entries do not match";
        }
        for (std::size_t i = 0; i < records.size(); ++i) {
            const ZipRecord& record = records[i];
            const std::optional<std::string>& name = headers[i].name;
            // libarchive writes "\\" between names as "/", and gives no name for one that says it
            // is UTF-8 and is not.
            const auto same = [](std::string a, std::string b) {
                std::replace(a.begin(), a.end(), '\\', '/');
                std::replace(b.begin(), b.end(), '\\', '/');
                return a == b;
            };
            const bool matches = name ? same(*name, record.name) || (record.unicodeName && same(*name, *record.unicodeName))
                                      : record.utf8 && textOfHostName(record.name).find(kRawByteMark) !=
                                                           std::string::npos;
            if (!matches) {
                return "the local header of " +
                       textOfEntryName(record.name, NameSpelling::UnicodeOrDos, codePage_) +
                       " names another entry than its central directory";
            }
        }
    }

    RarFiles rar;
    if (*kind == ArchiveKind::Rar) {
        rar = readRarFiles(*input_);
        if (!rar.damage.empty()) {
            return rar.damage;
        }
        if (rar.crcs.size() != headers.size()) {
            return "its file headers and its entries do not match";
        }
    }

    for (std::size_t position = 0; position < headers.size(); ++position) {
        const Header& header = headers[position];
        ArchiveEntry entry;
        if (*kind == ArchiveKind::Zip) {
            const ZipRecord& record = records[position];
            const bool unicode = record.utf8 || record.unicodeName;
            entry.name = normalizeEntryName(
                textOfEntryName(record.unicodeName.value_or(record.name),
                                unicode ? NameSpelling::Unicode : NameSpelling::UnicodeOrDos, codePage_));
            if (!unicode) {
                std::string windows = normalizeEntryName(ansiTextOf(record.name, codePage_)).path;
                if (windows != entry.name.path) {
                    entry.name.windows1252 = std::move(windows);
                }
            }
            entry.size = header.kind == EntryKind::File ? std::optional<std::uint64_t>(record.size) : header.size;
            entry.encrypted = header.encrypted || record.encrypted;
            entry.crc = record.crc;
            entry.stored = record.method == 0;
        } else {
            entry = plainEntry(header, *kind, position, codePage_);
            if (*kind == ArchiveKind::Rar) {
                entry.crc = rar.crcs[position];
            }
        }
        // An entry whose name is only "." or "/" names nothing to read.
        if (entry.name.path.empty()) {
            continue;
        }
        entry.kind = header.kind;
        entry.position = position;
        entries_.push_back(std::move(entry));
    }
    return {};
}

const ArchiveEntry* ArchiveReader::entryAt(std::size_t position) const {
    auto entry = std::lower_bound(entries_.begin(), entries_.end(), position,
                                  [](const ArchiveEntry& e, std::size_t p) { return e.position < p; });
    return entry == entries_.end() || entry->position != position ? nullptr : &*entry;
}

bool ArchiveReader::seek(std::size_t position) {
    const ArchiveEntry* wanted = entryAt(position);
    const std::string named = wanted != nullptr ? wanted->name.path + ": " : std::string();
    if (!handle_ || !current_ || *current_ >= position) {
        // The data of the entry at hand is read already, or lies behind: read from the start.
        if (std::string message = reopen(); !message.empty()) {
            streamDamage_ = named + message;
            return false;
        }
    }
    while (!current_ || *current_ < position) {
        archive_entry* header = nullptr;
        const int status = archive_read_next_header(handle_.get(), &header);
        const bool accepted =
            status == ARCHIVE_OK ||
            (status == ARCHIVE_WARN && kind_ == ArchiveKind::Zip && archive_entry_pathname(header) == nullptr);
        if (!accepted) {
            streamDamage_ = named + failure("it is damaged");
            handle_.reset();
            current_.reset();
            return false;
        }
        current_ = headersRead_++;
        if (*current_ < position && kind_ != ArchiveKind::Zip && !keepPassedOver(*current_)) {
            const ArchiveEntry* passed = entryAt(*current_);
            if (passed != nullptr && spoolPassedOver(*passed)) {
                continue;
            }
            if (!handle_) {
                return false; // the entry passed over is damaged, and named so
            }
            // The data passed over is read and dropped here rather than skipped by libarchive,
            // whose 7z reader can lose its place when it skips far within a solid block.
            static thread_local std::vector<char> scratch(std::size_t{1} << 16);
            la_ssize_t n = 0;
            while ((n = archive_read_data(handle_.get(), scratch.data(), scratch.size())) > 0) {
            }
            if (n < 0) {
                streamDamage_ = named + failure("it is damaged");
                handle_.reset();
                current_.reset();
                return false;
            }
        }
    }
    return true;
}

bool ArchiveReader::keepPassedOver(std::size_t position) {
    const ArchiveEntry* entry = entryAt(position);
    if (entry == nullptr || entry->kind != EntryKind::File ||
        refusalOf(*entry) || !entry->size || *entry->size > kLargestKept ||
        passedOverBytes_ + *entry->size > kKeptBudget || passedOver_.count(position) != 0) {
        return false;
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
    if (got == *entry->size &&
        (!entry->crc || crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(got)) == *entry->crc)) {
        data.resize(got);
        passedOverBytes_ += got;
        passedOver_.emplace(position, std::move(data));
    }
    return true;
}

// Reads one entry's data and stops, as damage, at the first byte beyond its declared size.
class ArchiveReader::EntryStream : public ByteSource {
  public:
    EntryStream(ArchiveReader& reader, const ArchiveEntry& entry, std::uint32_t failure)
        : reader_(reader), path_(entry.name.path), declared_(entry.size), expectedCrc_(entry.crc),
          failure_(failure), generation_(reader.generation_) {}

    std::size_t read(char* buffer, std::size_t size, std::uint32_t& error) override {
        if (failure_ != 0 || generation_ != reader_.generation_ || !reader_.handle_) {
            error = failure_ != 0 ? failure_ : kArchiveDamaged;
            return 0;
        }
        Utf8Locale utf8;
        const std::uint64_t limit = declared_ ? *declared_ : kUndeclaredSizeLimit;
        // One byte more than is left tells an entry that runs on from one that ends.
        const std::uint64_t wanted = std::min<std::uint64_t>(size, limit - read_ + 1);
        const la_ssize_t got =
            archive_read_data(reader_.handle_.get(), buffer, static_cast<std::size_t>(wanted));
        if (got < 0) {
            return fail(error, reader_.failure("it cannot be unpacked"));
        }
        read_ += static_cast<std::uint64_t>(got);
        if (read_ > limit) {
            return fail(error, "it holds more than the archive declares");
        }
        if (got == 0 && declared_ && read_ != *declared_) {
            return fail(error, "it holds less than the archive declares");
        }
        crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(got));
        if (got == 0 && expectedCrc_ && crc_ != *expectedCrc_) {
            char why[80];
            std::snprintf(why, sizeof why, "its CRC-32 is %08lx where the archive says %08lx", crc_,
                          static_cast<unsigned long>(*expectedCrc_));
            return fail(error, why);
        }
        return static_cast<std::size_t>(got);
    }

  private:
    std::size_t fail(std::uint32_t& error, const std::string& why) {
        failure_ = kArchiveDamaged;
        error = failure_;
        reader_.streamDamage_ = path_ + ": " + why;
        // The handle stands somewhere in the middle of the damage: the next entry starts afresh.
        reader_.handle_.reset();
        reader_.current_.reset();
        return 0;
    }

    ArchiveReader& reader_;
    std::string path_;
    std::optional<std::uint64_t> declared_;
    std::optional<std::uint32_t> expectedCrc_;
    std::uint32_t failure_;
    std::uint64_t generation_;
    std::uint64_t read_ = 0;
    uLong crc_ = crc32(0, nullptr, 0);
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

bool ArchiveReader::spoolPassedOver(const ArchiveEntry& entry) {
    // A ZIP and a plain tar are read again at little cost; what is passed over there is dropped.
    const bool costly = compression_ != Compression::None || kind_ == ArchiveKind::SevenZip || kind_ == ArchiveKind::Rar;
    if (spool_ == nullptr || !costly || entry.kind != EntryKind::File || refusalOf(entry) ||
        spool_->holds(entry.position)) {
        return false;
    }
    EntryStream bytes(*this, entry, 0);
    spooling_ = true;
    const bool kept = spool_->keep(entry.position, bytes);
    spooling_ = false;
    return kept;
}

void ArchiveReader::remember(const ArchiveEntry& entry, const std::string& content) {
    if (content.size() <= kLargestKept && passedOverBytes_ + content.size() <= kKeptBudget &&
        passedOver_.count(entry.position) == 0) {
        passedOverBytes_ += content.size();
        passedOver_.emplace(entry.position, content);
    }
}

std::unique_ptr<ByteSource> ArchiveReader::openEntry(const ArchiveEntry& entry) {
    if (auto kept = passedOver_.find(entry.position); kept != passedOver_.end() && !refusalOf(entry)) {
        return std::make_unique<MemorySource>(kept->second);
    }
    if (spool_ != nullptr && !refusalOf(entry)) {
        if (auto kept = spool_->readBack(entry.position)) {
            return kept;
        }
    }
    Utf8Locale utf8;
    ++generation_;
    std::uint32_t failure = 0;
    if (refusalOf(entry) || entry.kind != EntryKind::File) {
        failure = kAccessDenied;
    } else if (!seek(entry.position)) {
        failure = kArchiveDamaged;
    }
    return std::make_unique<EntryStream>(*this, entry, failure);
}

std::string ArchiveReader::verify(const std::vector<const ArchiveEntry*>& entries) {
    if (kind_ == ArchiveKind::Tar) {
        return {};
    }
    std::vector<const ArchiveEntry*> ordered(entries);
    std::sort(ordered.begin(), ordered.end(),
              [](const ArchiveEntry* a, const ArchiveEntry* b) { return a->position < b->position; });
    std::vector<char> buffer(std::size_t{1} << 16);
    for (const ArchiveEntry* entry : ordered) {
        if (entry->kind != EntryKind::File || refusalOf(*entry) || passedOver_.count(entry->position) != 0) {
            continue;
        }
        auto source = openEntry(*entry);
        // A small file (the descriptor, the readme) is kept on the way, so that reading it for
        // the package's report does not unpack the archive again up to it.
        const bool keep = entry->size && *entry->size <= kLargestKept && passedOverBytes_ + *entry->size <= kKeptBudget;
        std::string content;
        for (;;) {
            std::uint32_t error = 0;
            const std::size_t got = source->read(buffer.data(), buffer.size(), error);
            if (error != 0) {
                return streamDamage_.empty() ? entry->name.path + ": it cannot be read" : streamDamage_;
            }
            if (got == 0) {
                break;
            }
            if (keep) {
                content.append(buffer.data(), got);
            }
        }
        if (keep) {
            remember(*entry, content);
        }
    }
    return {};
}

std::string ArchiveReader::finishPass() {
    if (!decoder_ || !handle_) {
        return {};
    }
    Utf8Locale utf8;
    const bool sound = decoder_->finish();
    std::string damage = sound ? std::string() : textOfHostName(decoder_->damage());
    // The stream stands at its end: the next entry asked for starts a new pass.
    handle_.reset();
    current_.reset();
    ++generation_;
    if (!sound) {
        streamDamage_ = damage;
    }
    return damage;
}

} // namespace obrinex
