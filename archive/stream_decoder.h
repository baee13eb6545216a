// The compression around a tar file (gzip, bzip2, xz, the older lzma, zstd), undone here rather
// than inside libarchive so that every check the stream carries is verified: gzip's CRC-32 and
// length of each member (which libarchive does not compare), bzip2's block and stream CRCs,
// xz's checks and zstd's frame checksums, and all of them up to the stream's very end, which a
// tar reader that stops at the archive's end marker never reaches.
#pragma once

#include "archive/byte_input.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace obrinex {

enum class Compression { None, Gzip, Bzip2, Xz, Lzma, Zstd };

// The compression the file's first bytes announce.
Compression compressionOf(ByteInput& input);
const char* compressionName(Compression compression);

// xz and zstd may ask for any amount of memory for their window; more than this is refused.
inline constexpr std::uint64_t kDecoderMemoryLimit = std::uint64_t{256} << 20;

class StreamDecoder {
  public:
    // A decoder of `compression` (not None) over the input from its start.
    static std::unique_ptr<StreamDecoder> make(Compression compression, ByteInput& input);
    virtual ~StreamDecoder() = default;
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // Decompressed bytes: how many, 0 at the end of the stream once every check passed, or -1
    // when the stream is damaged (damage() says how).
    std::int64_t read(char* buffer, std::size_t size);
    // Reads on to the end and discards what it reads: true when the whole stream is sound.
    bool finish();

    const std::string& damage() const { return damage_; }
    // How many bytes of the input were read so far.
    std::uint64_t inputRead() const { return offset_; }
    // False once a part without a check was read: a zstd frame without its checksum, an xz
    // stream written without a check, the older lzma format.
    bool checked() const { return checked_; }

  protected:
    explicit StreamDecoder(ByteInput& input);

    // One step of decoding into `buffer`; the same contract as read().
    virtual std::int64_t decode(char* buffer, std::size_t size) = 0;

    // Makes at least `wanted` unread input bytes available, fewer only at the input's end;
    // false on a read error (the damage is set).
    bool fill(std::size_t wanted = 1);
    const unsigned char* unread() const { return reinterpret_cast<const unsigned char*>(in_.data()) + inPos_; }
    std::size_t available() const { return inLen_ - inPos_; }
    void consume(std::size_t count) { inPos_ += count; }
    bool inputEnded() const { return inPos_ == inLen_ && offset_ >= input_.size(); }
    // After a member or frame: true when only zero bytes follow (padding, as tape tools write),
    // which are consumed; damage otherwise.
    bool onlyPaddingFollows();
    std::int64_t fail(std::string reason);
    std::int64_t cutShort();

    bool checked_ = true;

  private:
    ByteInput& input_;
    std::vector<char> in_;
    std::size_t inPos_ = 0;
    std::size_t inLen_ = 0;
    std::uint64_t offset_ = 0; // of the byte after the last one read into in_
    std::string damage_;
    bool ended_ = false;
};

} // namespace obrinex
