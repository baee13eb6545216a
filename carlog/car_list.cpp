/*
 * Converts replacement-log rows to the car list file's bytes and back. The format is a three-byte
 * "LVF" tag and a 16-bit row count, then for each row a 16-bit sub-item count, a 32-bit image
 * index and length-prefixed texts, all little-endian. carListLimitProblem reports ahead of time
 * what encodeCarList would otherwise refuse with std::length_error from put16. Decoding consumes a
 * string_view from the front through Reader, whose short reads return false, so decodeCarList can
 * stop at the first incomplete row and keep the rows before it.
 */
#include "carlog/car_list.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace obrinex {

namespace {

// Largest value a 16-bit count or length field holds; both the limit check and put16 compare
// against it.
constexpr std::size_t kMax16 = 0xFFFF;

void put16(std::string& out, std::size_t value) {
    if (value > kMax16) {
        throw std::length_error("a car list count or length beyond 16 bits");
    }
    // Low byte first: 300 (0x012C) appends 0x2C, then 0x01.
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
    out.append(bytes, 2);
}

void put32(std::string& out, std::int32_t value) {
    // Going through unsigned makes the shifts well defined for negative indexes; -1 becomes four
    // 0xFF bytes.
    const auto bits = static_cast<std::uint32_t>(value);
    const char bytes[4] = {static_cast<char>(bits & 0xFF), static_cast<char>((bits >> 8) & 0xFF),
                           static_cast<char>((bits >> 16) & 0xFF), static_cast<char>((bits >> 24) & 0xFF)};
    out.append(bytes, 4);
}

void putText(std::string& out, const std::string& text) {
    // The stored length counts bytes of the string, so multi-byte text is stored with its byte
    // count.
    put16(out, text.size());
    out += text;
}

class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool read16(std::uint16_t& value) {
        if (bytes_.size() < 2) {
            return false;
        }
        // The unsigned char casts keep bytes above 0x7F from sign-extending; bytes 0x2C 0x01 give
        // 300.
        value = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes_[0]) |
                                           (static_cast<unsigned char>(bytes_[1]) << 8));
        bytes_.remove_prefix(2);
        return true;
    }

    bool read32(std::int32_t& value) {
        if (bytes_.size() < 4) {
            return false;
        }
        std::uint32_t bits = 0;
        // Walks from the fourth byte down to the first, so the last byte in the file ends up most
        // significant: bytes 01 00 00 00 give 1.
        for (int i = 3; i >= 0; --i) {
            bits = (bits << 8) | static_cast<unsigned char>(bytes_[static_cast<std::size_t>(i)]);
        }
        // Values above 0x7FFFFFFF come back negative, mirroring put32.
        value = static_cast<std::int32_t>(bits);
        bytes_.remove_prefix(4);
        return true;
    }

    bool readText(std::string& text) {
        std::uint16_t length = 0;
        // A stated length longer than what remains fails without consuming the text bytes; the
        // caller stops reading on any failure.
        if (!read16(length) || bytes_.size() < length) {
            return false;
        }
        auto stored = bytes_.substr(0, length);
        // Without a NUL, find gives npos and the min keeps the whole text; "ab\0c" yields "ab",
        // but all four bytes are skipped.
        text.assign(stored.data(), std::min<std::size_t>(stored.find('\0'), stored.size()));
        bytes_.remove_prefix(length);
        return true;
    }

  private:
    std::string_view bytes_;
};

} // namespace

// Reports only the first problem found, with rows numbered from 1.
std::optional<std::string> carListLimitProblem(const std::vector<CarListRow>& rows) {
    if (rows.size() > kMax16) {
        return "The replacement log has " + std::to_string(rows.size()) +
               " rows; a car list file holds at most 65535";
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const CarListRow& row = rows[r];
        if (row.subItems.size() > kMax16) {
            return "Row " + std::to_string(r + 1) + " of the replacement log has " +
                   std::to_string(row.subItems.size()) + " sub-items; a car list file holds at most 65535";
        }
        // Each text has its own 16-bit length field, so only a row's longest text can exceed the
        // limit.
        std::size_t longest = row.caption.size();
        for (const auto& text : row.subItems) {
            longest = std::max(longest, text.size());
        }
        if (longest > kMax16) {
            return "A text of row " + std::to_string(r + 1) + " of the replacement log is " +
                   std::to_string(longest) +
                   " bytes long; a car list file holds at most 65535 bytes per text";
        }
    }
    return std::nullopt;
}

std::string encodeCarList(const std::vector<CarListRow>& rows) {
    // Sizes the output once: 5 bytes for the tag and row count, 8 per row for sub-item count,
    // image index and caption length, 2 per sub-item length, plus every text's bytes.
    std::size_t size = 5;
    for (const CarListRow& row : rows) {
        size += 8 + row.caption.size();
        for (const auto& text : row.subItems) {
            size += 2 + text.size();
        }
    }
    std::string out;
    out.reserve(size);
    out = "LVF";
    // put16 throws here for more than 65535 rows, so nothing is returned rather than a cut file.
    put16(out, rows.size());
    for (const CarListRow& row : rows) {
        put16(out, row.subItems.size());
        put32(out, row.imageIndex);
        putText(out, row.caption);
        for (const auto& text : row.subItems) {
            putText(out, text);
        }
    }
    return out;
}

std::optional<DecodedCarList> decodeCarList(std::string_view bytes) {
    // Input shorter than three bytes gives a shorter tag, which cannot equal "LVF".
    auto magic = bytes.substr(0, 3);
    if (magic.substr(0, magic.find('\0')) != "LVF") {
        return std::nullopt;
    }
    // The tag check passed, so at least three bytes exist and substr(3) cannot throw.
    Reader reader(bytes.substr(3));
    DecodedCarList list;
    std::uint16_t rowCount = 0;
    // A file holding only the tag decodes to an empty, incomplete list rather than to nothing.
    if (!reader.read16(rowCount)) {
        list.complete = false;
        return list;
    }
    // A row takes at least 10 bytes, so a count the file cannot hold reserves nothing more.
    list.rows.reserve(std::min<std::size_t>(rowCount, bytes.size() / 10));
    for (std::uint16_t r = 0; r < rowCount; ++r) {
        CarListRow row;
        std::uint16_t subItemCount = 0;
        bool whole =
            reader.read16(subItemCount) && reader.read32(row.imageIndex) && reader.readText(row.caption);
        // Caps the reservation at 16, so a huge count in a damaged file does not allocate ahead of
        // the data.
        row.subItems.reserve(std::min<std::size_t>(subItemCount, 16));
        // The first failed text ends the loop; the row is then discarded below.
        for (std::uint16_t i = 0; whole && i < subItemCount; ++i) {
            std::string text;
            whole = reader.readText(text);
            row.subItems.push_back(std::move(text));
        }
        if (!whole) {
            list.complete = false;
            // Rows after the damage are never read, even if later bytes would parse.
            break;
        }
        list.rows.push_back(std::move(row));
    }
    return list;
}

} // namespace obrinex
