/*
 * Reads a ZIP's central directory from the end of the file inward. readZipDirectory scans the
 * file's last bytes backward for the end record, follows a ZIP64 locator placed right before it
 * when one is there, and works out by how much a program placed before the archive shifted every
 * stored offset. It then walks the directory's records into ZipRecords, with readExtra filling in
 * 64-bit values and a checked Unicode name from each record's extra block. Any inconsistency
 * returns an empty record list with a damage text; beginsLikeZip only compares the first four
 * bytes.
 */
#include "archive/zip_directory.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace obrinex {

namespace {

// The end record's comment length is 16 bits, so a whole end record always lies within the last 22
// + 65535 bytes.
constexpr std::size_t kEndRecord = 22;
constexpr std::size_t kLargestComment = 65535;
constexpr std::size_t kZip64Locator = 20;
constexpr std::size_t kZip64EndRecord = 56;
// The fixed part of a directory record; no record can be shorter, which also bounds how many
// entries a directory size allows.
constexpr std::size_t kDirectoryRecord = 46;

const unsigned char* bytes(const std::string& text, std::size_t at = 0) {
    return reinterpret_cast<const unsigned char*>(text.data()) + at;
}

// The extra fields of a directory record that matter here: ZIP64's sizes and offset, and the
// Unicode path, which counts only while its copy of the name's CRC still matches the name (a
// tool that renamed the entry without knowing the field leaves it stale).
void readExtra(const unsigned char* extra, std::size_t length, ZipRecord& record, bool wideSize, bool wideCompressed,
               bool wideOffset) {
    // Each extra field is a 2-byte id and a 2-byte length, then its data; a field whose length
    // runs past the block ends the walk, keeping what was already read.
    std::size_t at = 0;
    while (at + 4 <= length) {
        const auto id = static_cast<std::uint16_t>(littleEndian(extra + at, 2));
        const auto size = static_cast<std::size_t>(littleEndian(extra + at + 2, 2));
        const unsigned char* data = extra + at + 4;
        if (at + 4 + size > length) {
            break;
        }
        // The ZIP64 field holds only the values whose 32-bit field was 0xFFFFFFFF, in the order
        // size, compressed size, offset; a value the field is too short for keeps 0xFFFFFFFF.
        if (id == 0x0001) {
            std::size_t field = 0;
            auto next = [&](std::uint64_t& value) {
                if (field + 8 <= size) {
                    value = littleEndian(data + field, 8);
                    field += 8;
                }
            };
            if (wideSize) {
                next(record.size);
            }
            if (wideCompressed) {
                next(record.compressedSize);
            }
            if (wideOffset) {
                next(record.localOffset);
            }
        } else if (id == 0x7075 && size >= 5 && data[0] == 1) {
            // Version byte 1, a 4-byte CRC-32 of the directory's name, then the name; a 12-byte
            // field gives a 7-byte name.
            const auto stated = static_cast<std::uint32_t>(littleEndian(data + 1, 4));
            const auto actual = static_cast<std::uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(record.name.data()), static_cast<uInt>(record.name.size())));
            if (stated == actual) {
                record.unicodeName = std::string(reinterpret_cast<const char*>(data + 5), size - 5);
            }
        }
        at += 4 + size;
    }
}

} // namespace

// A file shorter than four bytes is never taken as a ZIP.
bool beginsLikeZip(ByteInput& input) {
    unsigned char head[4] = {};
    return input.readAt(0, head, sizeof head) == 4 &&
           (std::memcmp(head, "PK\x03\x04", 4) == 0 || std::memcmp(head, "PK\x05\x06", 4) == 0 ||
            std::memcmp(head, "PK00", 4) == 0);
}

ZipDirectory readZipDirectory(ByteInput& input) {
    ZipDirectory directory;
    // Records are cleared so a damaged result never carries a partial list.
    auto damaged = [&](const char* why) {
        directory.records.clear();
        directory.damage = why;
        return directory;
    };
    const std::uint64_t fileSize = input.size();
    // A 1000-byte file is read whole; a 1 MB file only in its last 65557 bytes.
    const std::size_t tailSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kEndRecord + kLargestComment));
    std::string tail;
    if (!readExactly(input, fileSize - tailSize, tail, tailSize)) {
        return damaged("it cannot be read");
    }
    // The last end record whose comment ends within the file; a record cut by even one byte is
    // not taken, and neither is a comment that runs past the end.
    std::optional<std::size_t> end;
    // Starts at the last position where 22 bytes still fit and moves backward: a 100-byte tail
    // tries 78 first, then down to 0.
    for (std::size_t at = tailSize >= kEndRecord ? tailSize - kEndRecord + 1 : 0; at-- > 0;) {
        if (std::memcmp(bytes(tail, at), "PK\x05\x06", 4) == 0 &&
            at + kEndRecord + littleEndian(bytes(tail, at + 20), 2) <= tailSize) {
            end = at;
            break;
        }
    }
    if (!end) {
        return damaged("the record that ends its central directory is missing or cut (the file is cut short)");
    }
    const unsigned char* record = bytes(tail, *end);
    const std::uint64_t endOffset = fileSize - tailSize + *end;
    std::uint64_t entries = littleEndian(record + 10, 2);
    std::uint64_t directorySize = littleEndian(record + 12, 4);
    std::uint64_t directoryOffset = littleEndian(record + 16, 4);
    std::uint64_t directoryEnd = endOffset;
    // Disk numbers (offsets 4 and 6) must be 0 and this disk's entry count (offset 8) must match
    // the total, unless the total is 0xFFFF, whose real values sit in the ZIP64 record.
    if (littleEndian(record + 4, 2) != 0 || littleEndian(record + 6, 2) != 0 || littleEndian(record + 8, 2) != entries) {
        if (entries != 0xFFFF) {
            return damaged("it is one part of a ZIP split over several files");
        }
    }
    // The 20-byte ZIP64 locator directly precedes the end record and holds the ZIP64 end record's
    // offset at byte 8.
    if (*end >= kZip64Locator && std::memcmp(bytes(tail, *end - kZip64Locator), "PK\x06\x07", 4) == 0) {
        const std::uint64_t zip64Offset = littleEndian(bytes(tail, *end - kZip64Locator + 8), 8);
        std::string zip64;
        if (zip64Offset > endOffset || !readExactly(input, zip64Offset, zip64, kZip64EndRecord) ||
            std::memcmp(zip64.data(), "PK\x06\x06", 4) != 0) {
            return damaged("its ZIP64 end record is missing or damaged");
        }
        // Disk numbers at 16 and 20, and the entries on this disk (24) against the total (32).
        if (littleEndian(bytes(zip64, 16), 4) != 0 || littleEndian(bytes(zip64, 20), 4) != 0 ||
            littleEndian(bytes(zip64, 24), 8) != littleEndian(bytes(zip64, 32), 8)) {
            return damaged("it is one part of a ZIP split over several files");
        }
        entries = littleEndian(bytes(zip64, 32), 8);
        directorySize = littleEndian(bytes(zip64, 40), 8);
        directoryOffset = littleEndian(bytes(zip64, 48), 8);
        // With ZIP64 the directory ends where the ZIP64 end record begins.
        directoryEnd = zip64Offset;
    }
    // A self-extractor puts a program before the archive and shifts every offset by its size.
    if (directorySize > directoryEnd || directoryOffset > directoryEnd - directorySize) {
        return damaged("its central directory does not fit the file");
    }
    // A 500-byte directory ending at 10500 but stated at 9000 really starts at 10000: shift 1000.
    const std::uint64_t shift = directoryEnd - directorySize - directoryOffset;
    // At 46 bytes or more per record, 460 bytes hold at most 10 entries.
    if (entries > directorySize / kDirectoryRecord) {
        return damaged("its central directory is shorter than its records");
    }
    std::string listing;
    if (!readExactly(input, directoryOffset + shift, listing, static_cast<std::size_t>(directorySize))) {
        return damaged("its central directory cannot be read");
    }
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < entries; ++i) {
        if (at + kDirectoryRecord > listing.size() || std::memcmp(bytes(listing, at), "PK\x01\x02", 4) != 0) {
            return damaged("its central directory is damaged");
        }
        const unsigned char* r = bytes(listing, at);
        const auto nameLength = static_cast<std::size_t>(littleEndian(r + 28, 2));
        const auto extraLength = static_cast<std::size_t>(littleEndian(r + 30, 2));
        const auto commentLength = static_cast<std::size_t>(littleEndian(r + 32, 2));
        if (at + kDirectoryRecord + nameLength + extraLength + commentLength > listing.size()) {
            return damaged("its central directory is damaged");
        }
        ZipRecord entry;
        const auto flags = static_cast<std::uint16_t>(littleEndian(r + 8, 2));
        entry.utf8 = (flags & 0x0800) != 0;
        entry.encrypted = (flags & 0x0001) != 0;
        entry.method = static_cast<std::uint16_t>(littleEndian(r + 10, 2));
        entry.crc = static_cast<std::uint32_t>(littleEndian(r + 16, 4));
        entry.compressedSize = littleEndian(r + 20, 4);
        entry.size = littleEndian(r + 24, 4);
        entry.localOffset = littleEndian(r + 42, 4);
        // The name is set before readExtra because the Unicode field is checked against its CRC.
        entry.name.assign(reinterpret_cast<const char*>(r + kDirectoryRecord), nameLength);
        readExtra(r + kDirectoryRecord + nameLength, extraLength, entry, entry.size == 0xFFFFFFFF,
                  entry.compressedSize == 0xFFFFFFFF, entry.localOffset == 0xFFFFFFFF);
        // Applied after readExtra so a ZIP64 offset is shifted as well.
        entry.localOffset += shift;
        // A local header must begin before the directory itself.
        if (entry.localOffset >= directoryOffset + shift) {
            return damaged("its central directory names an entry beyond the entries");
        }
        directory.records.push_back(std::move(entry));
        at += kDirectoryRecord + nameLength + extraLength + commentLength;
    }
    return directory;
}

} // namespace obrinex
