/*
 * Detects a compression format from a file's first bytes and decodes the file as a stream through
 * StreamDecoder, whose subclasses wrap zlib, libbz2, liblzma and libzstd. The base class owns a
 * 256 KiB input window: fill slides unread bytes to its front and reads more from the ByteInput,
 * and each decode feeds the window to its library, then consumes what was taken. read returns
 * decoded bytes until decode reports 0. fail records the first damage reason, after which every
 * read returns -1. finish drains the rest so that the end-of-stream checks run.
 */
#include "archive/stream_decoder.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>

namespace obrinex {

namespace {

constexpr std::size_t kInputBuffer = std::size_t{1} << 18;

bool startsWith(const unsigned char* bytes, std::size_t size, const char* magic, std::size_t length) {
    return size >= length && std::memcmp(bytes, magic, length) == 0;
}

// The older lzma format has no magic: its first byte packs the coder's properties (0x5D for
// what every tool writes), then comes the dictionary size (2^n or 2^n + 2^(n-1)), then the
// uncompressed size, unknown or below 2^38.
bool looksLikeLzma(const unsigned char* bytes, std::size_t size) {
    // 0x5D at byte 0, four dictionary-size bytes at 1 and eight length bytes at 5 make 13 bytes
    // the least that can be judged.
    if (size < 13 || bytes[0] != 0x5d) {
        return false;
    }
    std::uint32_t dictionary = 0;
    for (int i = 0; i < 4; ++i) {
        dictionary |= std::uint32_t{bytes[1 + i]} << (8 * i);
    }
    bool usual = false;
    // n runs from 12 to 31: 0x00800000 (2^23) and 0x00C00000 (3 << 22, that is 2^23 + 2^22) pass,
    // while 0x00900000 fails.
    for (int n = 12; n < 32 && !usual; ++n) {
        usual = dictionary == (std::uint32_t{1} << n) || dictionary == (std::uint32_t{3} << (n - 1));
    }
    if (!usual) {
        return false;
    }
    std::uint64_t length = 0;
    for (int i = 0; i < 8; ++i) {
        length |= std::uint64_t{bytes[5 + i]} << (8 * i);
    }
    return length == ~std::uint64_t{0} || length < (std::uint64_t{1} << 38);
}

class GzipDecoder : public StreamDecoder {
  public:
    explicit GzipDecoder(ByteInput& input) : StreamDecoder(input) {}
    ~GzipDecoder() override {
        if (initialised_) {
            inflateEnd(&z_);
        }
    }

  protected:
    std::int64_t decode(char* buffer, std::size_t size) override {
        for (;;) {
            // Two bytes are wanted so that the gzip magic can be compared at a member's start; at
            // the input's end fill returns true with fewer.
            if (!fill(2)) {
                return -1;
            }
            if (!inMember_) {
                if (available() == 0) {
                    return 0;
                }
                if (!startsWith(unread(), available(), "\x1f\x8b", 2)) {
                    return onlyPaddingFollows() ? 0 : -1;
                }
                // windowBits 15 + 16 makes zlib decode a gzip wrapper and check its trailer; later
                // members reuse the stream through inflateReset.
                const int status = initialised_ ? inflateReset(&z_) : inflateInit2(&z_, 15 + 16);
                if (status != Z_OK) {
                    return fail("out of memory");
                }
                initialised_ = true;
                inMember_ = true;
            }
            z_.next_in = const_cast<Bytef*>(unread());
            z_.avail_in = static_cast<uInt>(available());
            z_.next_out = reinterpret_cast<Bytef*>(buffer);
            // avail_out is a 32-bit uInt, so one call is capped at 1 GiB of output.
            z_.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
            const int status = inflate(&z_, Z_NO_FLUSH);
            consume(available() - z_.avail_in);
            const std::size_t produced = static_cast<std::size_t>(reinterpret_cast<char*>(z_.next_out) - buffer);
            if (status == Z_STREAM_END) {
                // zlib has compared the member's CRC-32 and length with its trailer.
                inMember_ = false;
            } else if (status == Z_DATA_ERROR || status == Z_NEED_DICT) {
                return fail(std::string("its gzip data fails its check (") + (z_.msg ? z_.msg : "corrupt data") + ")");
            } else if (status == Z_MEM_ERROR) {
                return fail("out of memory");
            } else if (produced == 0 && inputEnded()) {
                return cutShort();
            }
            // A call that only read a header, or that ended a member with no output, loops for
            // more rather than returning 0, which read would take as the end.
            if (produced > 0) {
                return static_cast<std::int64_t>(produced);
            }
        }
    }

  private:
    z_stream z_{};
    bool initialised_ = false;
    bool inMember_ = false;
};

class Bzip2Decoder : public StreamDecoder {
  public:
    explicit Bzip2Decoder(ByteInput& input) : StreamDecoder(input) {}
    ~Bzip2Decoder() override {
        if (inStream_) {
            BZ2_bzDecompressEnd(&s_);
        }
    }

  protected:
    std::int64_t decode(char* buffer, std::size_t size) override {
        for (;;) {
            // Three bytes are wanted for the "BZh" magic of a following stream.
            if (!fill(3)) {
                return -1;
            }
            if (!inStream_) {
                if (available() == 0) {
                    return 0;
                }
                if (!startsWith(unread(), available(), "BZh", 3)) {
                    return onlyPaddingFollows() ? 0 : -1;
                }
                s_ = bz_stream{};
                if (BZ2_bzDecompressInit(&s_, 0, 0) != BZ_OK) {
                    return fail("out of memory");
                }
                inStream_ = true;
            }
            s_.next_in = const_cast<char*>(reinterpret_cast<const char*>(unread()));
            s_.avail_in = static_cast<unsigned>(available());
            s_.next_out = buffer;
            s_.avail_out = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
            const int status = BZ2_bzDecompress(&s_);
            consume(available() - s_.avail_in);
            const std::size_t produced = static_cast<std::size_t>(s_.next_out - buffer);
            if (status == BZ_STREAM_END) {
                // libbz2 has compared every block's CRC and the stream's combined CRC.
                BZ2_bzDecompressEnd(&s_);
                inStream_ = false;
            } else if (status == BZ_DATA_ERROR) {
                return fail("its bzip2 data fails its CRC check");
            } else if (status == BZ_DATA_ERROR_MAGIC) {
                return fail("its bzip2 data is corrupt");
            } else if (status == BZ_MEM_ERROR) {
                return fail("out of memory");
            } else if (status != BZ_OK) {
                return fail("its bzip2 data is corrupt");
            } else if (produced == 0 && inputEnded()) {
                return cutShort();
            }
            if (produced > 0) {
                return static_cast<std::int64_t>(produced);
            }
        }
    }

  private:
    bz_stream s_{};
    bool inStream_ = false;
};

class XzDecoder : public StreamDecoder {
  public:
    XzDecoder(ByteInput& input, bool legacy) : StreamDecoder(input), legacy_(legacy) {
        // LZMA_CONCATENATED makes liblzma decode back-to-back xz streams and their padding itself.
        // The two TELL flags turn a missing or unknown check into a one-time status instead of
        // silent acceptance.
        const lzma_ret status =
            legacy ? lzma_alone_decoder(&s_, kDecoderMemoryLimit)
                   : lzma_stream_decoder(&s_, kDecoderMemoryLimit,
                                         LZMA_CONCATENATED | LZMA_TELL_NO_CHECK | LZMA_TELL_UNSUPPORTED_CHECK);
        // A failed setup is kept in ready_ and reported by the first decode rather than by the
        // constructor.
        ready_ = status == LZMA_OK;
        // The older format carries no check at all.
        checked_ = !legacy;
    }
    ~XzDecoder() override { lzma_end(&s_); }

  protected:
    std::int64_t decode(char* buffer, std::size_t size) override {
        if (!ready_) {
            return fail("out of memory");
        }
        const char* format = legacy_ ? "lzma" : "xz";
        for (;;) {
            if (streamEnded_) {
                // After an lzma stream only zero bytes may follow; an xz stream's trailing padding
                // was already handled by liblzma.
                return legacy_ && !onlyPaddingFollows() ? -1 : 0;
            }
            if (!fill()) {
                return -1;
            }
            s_.next_in = unread();
            s_.avail_in = available();
            s_.next_out = reinterpret_cast<std::uint8_t*>(buffer);
            s_.avail_out = size;
            // Passing LZMA_FINISH once the input is used up lets liblzma report a stream that
            // stops early as LZMA_BUF_ERROR.
            const lzma_ret status = lzma_code(&s_, inputEnded() ? LZMA_FINISH : LZMA_RUN);
            consume(available() - s_.avail_in);
            const std::size_t produced = size - s_.avail_out;
            switch (status) {
            case LZMA_OK:
                break;
            case LZMA_STREAM_END:
                // Every block's check, the index and the footers were compared on the way.
                streamEnded_ = true;
                break;
            case LZMA_NO_CHECK:
            case LZMA_UNSUPPORTED_CHECK:
                // Decoding goes on, but checked_ records that this data carries no check the
                // library compared.
                checked_ = false;
                break;
            case LZMA_MEM_ERROR:
                return fail("out of memory");
            case LZMA_MEMLIMIT_ERROR:
                return fail(std::string("its ") + format + " data asks for more than " +
                            std::to_string(kDecoderMemoryLimit >> 20) + " MiB of memory");
            case LZMA_BUF_ERROR:
                return cutShort();
            case LZMA_DATA_ERROR:
                return fail(std::string("its ") + format + " data fails its check or is corrupt");
            default:
                return fail(std::string("its ") + format + " data is corrupt");
            }
            if (produced > 0) {
                return static_cast<std::int64_t>(produced);
            }
        }
    }

  private:
    lzma_stream s_ = LZMA_STREAM_INIT;
    bool legacy_;
    bool ready_ = false;
    bool streamEnded_ = false;
};

class ZstdDecoder : public StreamDecoder {
  public:
    explicit ZstdDecoder(ByteInput& input) : StreamDecoder(input), d_(ZSTD_createDStream()) {
        if (d_ != nullptr) {
            // A window log of 27 caps the window a frame may ask for at 2^27 bytes, 128 MiB; a
            // larger request fails in decoding.
            ZSTD_DCtx_setParameter(d_, ZSTD_d_windowLogMax, 27);
        }
    }
    ~ZstdDecoder() override { ZSTD_freeDStream(d_); }

  protected:
    std::int64_t decode(char* buffer, std::size_t size) override {
        if (d_ == nullptr) {
            return fail("out of memory");
        }
        for (;;) {
            // Five bytes cover a frame's 4-byte magic and the frame header descriptor that follows
            // it.
            if (!fill(5)) {
                return -1;
            }
            if (atFrameStart_) {
                if (available() == 0) {
                    return 0;
                }
                const auto magic = [&](std::uint32_t low, std::uint32_t high) {
                    if (available() < 4) {
                        return false;
                    }
                    const std::uint32_t value = unread()[0] | unread()[1] << 8 | unread()[2] << 16 |
                                                static_cast<std::uint32_t>(unread()[3]) << 24;
                    return value >= low && value <= high;
                };
                if (magic(0xFD2FB528, 0xFD2FB528)) {
                    if (available() < 5) {
                        return cutShort();
                    }
                    // The frame header's descriptor says whether a checksum ends the frame.
                    if ((unread()[4] & 0x04) == 0) {
                        checked_ = false;
                    }
                } else if (!magic(0x184D2A50, 0x184D2A5F)) {
                    return onlyPaddingFollows() ? 0 : -1;
                }
                atFrameStart_ = false;
            }
            ZSTD_inBuffer in{unread(), available(), 0};
            ZSTD_outBuffer out{buffer, size, 0};
            const std::size_t status = ZSTD_decompressStream(d_, &out, &in);
            // in.pos is how many bytes the library took, so the window advances exactly that far.
            consume(in.pos);
            if (ZSTD_isError(status)) {
                return fail(std::string("its zstd data fails its check or is corrupt (") +
                            ZSTD_getErrorName(status) + ")");
            }
            // A return of 0 means the frame is decoded and flushed, so the next pass looks for
            // another frame's magic or for padding.
            if (status == 0) {
                // The frame is whole, its checksum compared when it has one.
                atFrameStart_ = true;
            } else if (out.pos == 0 && inputEnded()) {
                return cutShort();
            }
            if (out.pos > 0) {
                return static_cast<std::int64_t>(out.pos);
            }
        }
    }

  private:
    ZSTD_DStream* d_;
    bool atFrameStart_ = true;
};

} // namespace

Compression compressionOf(ByteInput& input) {
    unsigned char head[16] = {};
    // Fewer than 16 bytes, or a failed read, just leaves fewer bytes to compare; every test checks
    // the count first.
    const std::int64_t got = input.readAt(0, head, sizeof head);
    const std::size_t size = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (startsWith(head, size, "\x1f\x8b", 2)) {
        return Compression::Gzip;
    }
    // The fourth byte must be a digit from 1 to 9, which narrows a match on three letters.
    if (startsWith(head, size, "BZh", 3) && size >= 4 && head[3] >= '1' && head[3] <= '9') {
        return Compression::Bzip2;
    }
    if (startsWith(head, size, "\xfd" "7zXZ\0", 6)) {
        return Compression::Xz;
    }
    if (startsWith(head, size, "\x28\xb5\x2f\xfd", 4)) {
        return Compression::Zstd;
    }
    // The older lzma format is taken only when nothing else claims the file: its header is no
    // magic, and a plain tar or ZIP never begins like it (their first bytes are a name or "PK").
    if (looksLikeLzma(head, size)) {
        return Compression::Lzma;
    }
    return Compression::None;
}

const char* compressionName(Compression compression) {
    switch (compression) {
    case Compression::None:
        return "none";
    case Compression::Gzip:
        return "gzip";
    case Compression::Bzip2:
        return "bzip2";
    case Compression::Xz:
        return "xz";
    case Compression::Lzma:
        return "lzma";
    case Compression::Zstd:
        return "zstd";
    }
    return "";
}

std::unique_ptr<StreamDecoder> StreamDecoder::make(Compression compression, ByteInput& input) {
    switch (compression) {
    case Compression::Gzip:
        return std::make_unique<GzipDecoder>(input);
    case Compression::Bzip2:
        return std::make_unique<Bzip2Decoder>(input);
    case Compression::Xz:
        return std::make_unique<XzDecoder>(input, false);
    case Compression::Lzma:
        return std::make_unique<XzDecoder>(input, true);
    case Compression::Zstd:
        return std::make_unique<ZstdDecoder>(input);
    case Compression::None:
        break;
    }
    return nullptr;
}

// checked_ starts true and is cleared by a decoder that meets data without a check.
StreamDecoder::StreamDecoder(ByteInput& input) : checked_(true), input_(input), in_(kInputBuffer) {}

std::int64_t StreamDecoder::read(char* buffer, std::size_t size) {
    // A recorded failure is sticky: every later read returns -1 without decoding.
    if (!damage_.empty()) {
        return -1;
    }
    if (ended_ || size == 0) {
        return 0;
    }
    const std::int64_t got = decode(buffer, size);
    // Once decode reports 0 the end is remembered, so later reads return 0 without calling into
    // the library again.
    if (got == 0) {
        ended_ = true;
    }
    return got;
}

bool StreamDecoder::finish() {
    // Reads and discards the rest through a 64 KiB sink. It returns true only when the stream ends
    // cleanly, so trailing checks and padding are examined.
    std::vector<char> sink(std::size_t{1} << 16);
    for (;;) {
        const std::int64_t got = read(sink.data(), sink.size());
        if (got <= 0) {
            return got == 0;
        }
    }
}

bool StreamDecoder::fill(std::size_t wanted) {
    // Nothing is read while the window already holds `wanted` bytes or the file is exhausted. In
    // the latter case it returns true with fewer, so callers test available() themselves.
    if (available() >= wanted || offset_ >= input_.size()) {
        return true;
    }
    // Unread bytes move to the front so that the rest of the window can take new input.
    std::memmove(in_.data(), in_.data() + inPos_, available());
    inLen_ = available();
    inPos_ = 0;
    while (inLen_ < in_.size() && offset_ < input_.size()) {
        const std::int64_t got = input_.readAt(offset_, in_.data() + inLen_, in_.size() - inLen_);
        if (got <= 0) {
            // A read of 0 before input_.size() is reached means the input ended early, reported as
            // cut short.
            fail(got < 0 ? "it cannot be read" : "it is cut short");
            return false;
        }
        inLen_ += static_cast<std::size_t>(got);
        offset_ += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool StreamDecoder::onlyPaddingFollows() {
    for (;;) {
        // Every remaining byte must be zero; the window is discarded and refilled until the input
        // ends, so padding of any length is accepted.
        if (std::any_of(unread(), unread() + available(), [](unsigned char b) { return b != 0; })) {
            fail(std::string("bytes follow its ") + "compressed data that belong to no stream");
            return false;
        }
        consume(available());
        if (inputEnded()) {
            return true;
        }
        if (!fill()) {
            return false;
        }
    }
}

std::int64_t StreamDecoder::fail(std::string reason) {
    // Only the first reason is kept; later calls still return -1, which the decoders pass on
    // directly.
    if (damage_.empty()) {
        damage_ = std::move(reason);
    }
    return -1;
}

std::int64_t StreamDecoder::cutShort() {
    return fail("its compressed data is cut short");
}

} // namespace obrinex
