// A ZIP file's central directory, read from its end record: the archive's own list of what it
// holds. Local headers are not read here; an entry that only a local header names (a file the
// archive dropped or replaced later) is not in the archive. Names are given as the bytes they
// are, with what the entry says of their encoding.
#pragma once

#include "archive/byte_input.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace obrinex {

struct ZipRecord {
    std::string name;                       // the directory's bytes
    std::optional<std::string> unicodeName; // a Unicode path field that still belongs to `name`
    bool utf8 = false;                      // the UTF-8 flag (general purpose bit 11)
    bool encrypted = false;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t localOffset = 0; // from the start of the file
};

struct ZipDirectory {
    std::vector<ZipRecord> records; // in the directory's order
    std::string damage;             // why the directory cannot be taken, "" when it can
};

// Reads the end record (ZIP64's too) and the whole central directory. A missing or cut end
// record, a directory that does not fit the file, or records that do not add up make `damage`.
ZipDirectory readZipDirectory(ByteInput& input);

// Whether the file begins as a ZIP without self-extractor does, with a local header.
bool beginsLikeZip(ByteInput& input);

} // namespace obrinex
