/*
 * Finds the RAR 5 or RAR 4 signature near the start of the input and walks the block headers after
 * it, collecting one optional CRC-32 per file header into RarFiles. A walk stops at the input's
 * end, at an end block, or at the first inconsistency, which it records in damage. CRCs gathered
 * before the stop are kept.
 */
#include "archive/rar_headers.h"

#include <algorithm>
#include <cstring>

namespace obrinex {

namespace {

// A self-extractor puts a program of up to about a megabyte before the archive.
constexpr std::size_t kLongestSelfExtractor = std::size_t{1} << 20;
// Any RAR 5 header claiming more than 2 MiB (2 << 20 bytes) is taken as damage rather than read.
constexpr std::uint64_t kLargestHeader = std::uint64_t{2} << 20;

// Reads RAR 5's variable-length integers out of one header.
class Fields {
  public:
    explicit Fields(const std::string& bytes, std::size_t at = 0) : bytes_(bytes), at_(at) {}
    // Seven bits per byte, lowest group first, with a clear top bit ending the number: 0x85 0x01
    // gives 5 + (1 << 7) = 133. At most ten bytes are read, and running off the header returns
    // false.
    bool vint(std::uint64_t& value) {
        value = 0;
        for (int shift = 0; shift < 70 && at_ < bytes_.size(); shift += 7) {
            const auto byte = static_cast<unsigned char>(bytes_[at_++]);
            if (shift < 64) {
                value |= std::uint64_t{byte & 0x7Fu} << shift;
            }
            if ((byte & 0x80) == 0) {
                return true;
            }
        }
        return false;
    }
    bool u32(std::uint32_t& value) {
        if (at_ + 4 > bytes_.size()) {
            return false;
        }
        value = static_cast<std::uint32_t>(littleEndian(reinterpret_cast<const unsigned char*>(bytes_.data()) + at_, 4));
        at_ += 4;
        return true;
    }
    std::size_t at() const { return at_; }

  private:
    const std::string& bytes_;
    std::size_t at_;
};

void walkRar4(ByteInput& input, std::uint64_t pos, RarFiles& files) {
    const std::uint64_t size = input.size();
    std::string header;
    // Each block starts with 7 fixed bytes: the type at 2, the flags at 3 and the header size at
    // 5. The whole header is read again once its size is known.
    while (pos + 7 <= size) {
        if (!readExactly(input, pos, header, 7)) {
            files.damage = "its headers cannot be read";
            return;
        }
        const auto* h = reinterpret_cast<const unsigned char*>(header.data());
        const auto type = h[2];
        const auto flags = static_cast<std::uint16_t>(littleEndian(h + 3, 2));
        const auto headSize = static_cast<std::size_t>(littleEndian(h + 5, 2));
        if (headSize < 7 || pos + headSize > size || !readExactly(input, pos, header, headSize)) {
            files.damage = "its headers are damaged or cut short";
            return;
        }
        h = reinterpret_cast<const unsigned char*>(header.data());
        std::uint64_t data = 0;
        if (type == 0x74) {
            // The data size at 7 and the CRC at 16 need 32 bytes; flag 0x0100 adds the data size's
            // high half at 32, so 40 are needed.
            if (headSize < 32 || ((flags & 0x0100) != 0 && headSize < 40)) {
                files.damage = "a file header is damaged";
                return;
            }
            data = littleEndian(h + 7, 4) | ((flags & 0x0100) != 0 ? littleEndian(h + 32, 4) << 32 : 0);
            // Folders and split parts get no CRC but still take a slot, which keeps the list
            // aligned with the file headers.
            const bool folder = (flags & 0x00E0) == 0x00E0;
            const bool split = (flags & 0x0003) != 0;
            files.crcs.push_back(folder || split ? std::nullopt
                                                 : std::optional<std::uint32_t>(
                                                       static_cast<std::uint32_t>(littleEndian(h + 16, 4))));
        } else if ((flags & 0x8000) != 0) {
            if (headSize < 11) {
                files.damage = "a header is damaged";
                return;
            }
            data = littleEndian(h + 7, 4);
        }
        if (type == 0x73 && (flags & 0x0080) != 0) {
            files.damage = "its headers are encrypted";
            return;
        }
        // A block of type 0x7B ends the walk without damage.
        if (type == 0x7B) {
            return;
        }
        // Written as a subtraction so that a huge data size cannot overflow pos; the earlier check
        // keeps size - pos - headSize from going below zero.
        if (data > size - pos - headSize) {
            files.damage = "a file's data is cut short";
            return;
        }
        pos += headSize + data;
    }
}

void walkRar5(ByteInput& input, std::uint64_t pos, RarFiles& files) {
    const std::uint64_t size = input.size();
    std::string header;
    while (pos < size) {
        std::string start;
        if (!readExactly(input, pos, start, static_cast<std::size_t>(std::min<std::uint64_t>(7, size - pos)))) {
            files.damage = "its headers cannot be read";
            return;
        }
        Fields sizeField(start, 4);
        std::uint64_t headerSize = 0;
        if (!sizeField.vint(headerSize) || headerSize == 0 || headerSize > kLargestHeader ||
            sizeField.at() + headerSize > size - pos) {
            files.damage = "its headers are damaged or cut short";
            return;
        }
        // The header size counts from after its own field, so the total adds the field's end: a
        // 30-byte header with a one-byte size field gives 4 + 1 + 30 = 35.
        const std::size_t total = sizeField.at() + static_cast<std::size_t>(headerSize);
        if (!readExactly(input, pos, header, total)) {
            files.damage = "its headers cannot be read";
            return;
        }
        Fields fields(header, sizeField.at());
        std::uint64_t type = 0, flags = 0, extra = 0, data = 0;
        bool sound = fields.vint(type) && fields.vint(flags) && ((flags & 0x0001) == 0 || fields.vint(extra)) &&
                     ((flags & 0x0002) == 0 || fields.vint(data));
        if (sound && type == 2) {
            std::uint64_t fileFlags = 0, unpacked = 0, attributes = 0;
            std::uint32_t time = 0, crc = 0;
            // For type 2 the code reads the file flags, unpacked size and attributes, then a
            // 32-bit time with file flag 0x0002 and the CRC with 0x0004.
            sound = fields.vint(fileFlags) && fields.vint(unpacked) && fields.vint(attributes) &&
                    ((fileFlags & 0x0002) == 0 || fields.u32(time)) && ((fileFlags & 0x0004) == 0 || fields.u32(crc));
            const bool folder = (fileFlags & 0x0001) != 0;
            const bool split = (flags & 0x0018) != 0;
            // No CRC is kept for a folder, for a split part (flags 0x0018) or for a file without
            // flag 0x0004.
            files.crcs.push_back(folder || split || (fileFlags & 0x0004) == 0 ? std::nullopt
                                                                              : std::optional<std::uint32_t>(crc));
        }
        if (!sound) {
            files.damage = "a header is damaged";
            return;
        }
        if (type == 4) {
            files.damage = "its headers are encrypted";
            return;
        }
        if (type == 5) {
            return;
        }
        if (data > size - pos - total) {
            files.damage = "a file's data is cut short";
            return;
        }
        pos += total + data;
    }
}

} // namespace

RarFiles readRarFiles(ByteInput& input) {
    RarFiles files;
    std::string head;
    // Reading at most 1 MiB plus 8 bytes lets a signature that starts within the first megabyte be
    // found whole.
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(input.size(), kLongestSelfExtractor + 8));
    if (!readExactly(input, 0, head, length)) {
        files.damage = "it cannot be read";
        return files;
    }
    const std::string rar5("Rar!\x1a\x07\x01\x00", 8);
    const std::string rar4("Rar!\x1a\x07\x00", 7);
    const std::size_t at5 = head.find(rar5);
    const std::size_t at4 = head.find(rar4);
    // When both signatures appear, the earlier one decides. The RAR 5 walk starts after its
    // signature, the RAR 4 walk at it.
    if (at5 != std::string::npos && (at4 == std::string::npos || at5 < at4)) {
        walkRar5(input, at5 + rar5.size(), files);
    } else if (at4 != std::string::npos) {
        walkRar4(input, at4, files);
    } else {
        files.damage = "its signature is missing";
    }
    return files;
}

} // namespace obrinex
