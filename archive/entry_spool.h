// The data of archive entries read on the way to another, kept in temporary files in the game
// folder, so that the copies of the run take them from there rather than reading a compressed
// stream (a tar.gz, a solid 7z) from its start again. A kept entry's temporary file becomes the
// staged copy of its first target by a rename, so its bytes are written once. Whatever the run
// does not take is removed when the spool goes; a killed run leaves only temporaries, which the
// next run removes.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace obrinex {

class EntrySpool {
  public:
    // `folder`: a folder of the game (ending with a separator) whose file system holds the
    // game's files, written through `files`.
    EntrySpool(FileSystem& files, std::string folder);

    // Writes the rest of `bytes` into a temporary file, fingerprinting them on the way; false
    // when nothing was kept (the source failed, or the disk refused: after a refusal nothing more
    // is tried, and the run reads the archive again instead). The source may be partly read.
    bool keep(std::size_t position, ByteSource& bytes);
    bool holds(std::size_t position) const { return kept_.count(position) != 0; }
    // The bytes kept for the entry at `position`, read back; nothing when none were kept.
    std::unique_ptr<ByteSource> readBack(std::size_t position);
    // The staged copy of the entry, taken out of the spool (its fingerprint in its result).
    std::optional<Staged> take(std::size_t position);
    // Removes every temporary file still held.
    void clear() { kept_.clear(); }
    // Keeps nothing more: the copies are being staged, and what they pass over is not needed.
    void close() { closed_ = true; }

    // Told, while entries are unpacked into the spool, how many bytes of the archive file of how
    // many are read; for a progress line.
    std::function<void(std::uint64_t read, std::uint64_t size)> reading;

  private:
    FileSystem& files_;
    std::string target_; // the name the temporaries are staged for; never written itself
    std::map<std::size_t, Staged> kept_;
    bool refused_ = false;
    bool closed_ = false;
};

} // namespace obrinex
