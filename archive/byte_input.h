// The bytes of an archive file, read at any offset: a file on the disk, held open for as long as
// the archive is read, or bytes in memory (the fuzz target's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace obrinex {

class ByteInput {
  public:
    virtual ~ByteInput() = default;
    virtual std::uint64_t size() const = 0;
    // Reads up to `size` bytes at `offset`: how many (0 at the end), or -1 on a read error.
    virtual std::int64_t readAt(std::uint64_t offset, void* buffer, std::size_t size) = 0;
    // Whether the bytes may differ from those read before (another program writes the file); a
    // reader that reads an archive more than once asks before each pass.
    virtual bool changed() { return false; }
};

// Opens the file at `hostPath`; nothing when it cannot be opened, with the reason in `message`.
std::unique_ptr<ByteInput> openFileInput(const std::string& hostPath, std::string& message);

std::unique_ptr<ByteInput> memoryInput(std::string bytes);

// Reads exactly `size` bytes at `offset` into `out`; false when the input ends or fails first.
bool readExactly(ByteInput& input, std::uint64_t offset, std::string& out, std::size_t size);

// The little-endian number in the `bytes` bytes at `p`, as archive headers store them.
std::uint64_t littleEndian(const unsigned char* p, int bytes);

} // namespace obrinex
