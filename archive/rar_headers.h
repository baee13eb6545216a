// The CRC-32 that a RAR archive keeps for each file, read from its headers: libarchive compares
// it for compressed files only, so a stored file's bytes would go unchecked. The headers are
// walked as the format describes them (RAR 4: blocks with HEAD_SIZE and PACK_SIZE; RAR 5:
// headers with vint sizes), one result per file header in the archive's order, which is the
// order libarchive gives the entries in.
#pragma once

#include "archive/byte_input.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace obrinex {

struct RarFiles {
    // Per file header: its CRC-32, nothing for a folder or a file without one (a RAR 5 file that
    // carries only a BLAKE2 hash, a part of a file split over volumes).
    std::vector<std::optional<std::uint32_t>> crcs;
    std::string damage; // why the headers cannot be walked, "" when they can
};

RarFiles readRarFiles(ByteInput& input);

} // namespace obrinex
