"""RAR archives written byte by byte, for the tests: no program here writes RAR. Both versions
store their files uncompressed (RAR's "store" method), so that a file's bytes stand in the
archive as they are and a test can change one of them under its CRC-32.

RAR 4 (the format of RAR 1.5 to 4.x): a marker block, the archive header, one file header per
file or folder followed by the file's data, and the end-of-archive block. Every block starts with
HEAD_CRC (2 bytes: the low 16 bits of the CRC-32 of the block from HEAD_TYPE to the end of the
header), HEAD_TYPE (1), HEAD_FLAGS (2) and HEAD_SIZE (2). A file header goes on with PACK_SIZE (4),
UNP_SIZE (4), HOST_OS (1), FILE_CRC (4, the CRC-32 of the file's bytes), FTIME (4, DOS time),
UNP_VER (1), METHOD (1, 0x30 = store), NAME_SIZE (2), ATTR (4) and the name; flag 0x8000 says
that PACK_SIZE bytes of data follow, 0x0200 that the name holds a Unicode name after the OEM
name and a zero byte, 0x00E0 marks a folder. The Unicode name is encoded as a "high byte" and
groups of four characters, each group led by a byte of four 2-bit codes; code 2 takes the
character's two bytes as they are, low byte first.

RAR 5: the signature, then headers of the form CRC32 (4 bytes, of everything after it up to the
header's end), header size (vint: the size from the header type on), header type (vint),
header flags (vint; 0x0002: a data area follows), data size (vint, when 0x0002), the fields of
the type, and the data. A vint holds 7 bits a byte, the lowest first, with bit 7 set on every
byte but the last. The main header (type 1) holds the archive flags; a file header (type 2) holds
the file flags (0x0001 folder, 0x0004 CRC-32 present), the unpacked size, the attributes, the
data's CRC-32, the compression information (0: version 0, method store), the host system
(0: Windows), and the name in UTF-8 with "/" between names; the end-of-archive header (type 5)
holds its flags. A folder too comes with a data area, empty, as RAR writes it.
"""
import struct
import zlib


def crc(data):
    return zlib.crc32(data) & 0xFFFFFFFF


def rar4(entries):
    """entries: (name, bytes) pairs, or (name, None) for a folder; the name a str."""
    out = bytearray(b"Rar!\x1a\x07\x00")
    main = struct.pack("<BHHHI", 0x73, 0x0000, 13, 0, 0)
    out += struct.pack("<H", crc(main) & 0xFFFF) + main
    for name, data in entries:
        windows_name = name.replace("/", "\\")
        oem = windows_name.encode("ascii", "replace")
        flags = 0x8000
        encoded = oem
        if not windows_name.isascii():
            flags |= 0x0200
            units = windows_name.encode("utf-16-le")
            chars = [units[i:i + 2] for i in range(0, len(units), 2)]
            unicode = bytearray(b"\x00")  # the high byte, unused by code 2
            for i in range(0, len(chars), 4):
                group = chars[i:i + 4]
                unicode += bytes([0xAA])
                for char in group:
                    unicode += char
            encoded = oem + b"\x00" + bytes(unicode)
        folder = data is None
        if folder:
            flags |= 0x00E0
            data = b""
        attributes = 0x10 if folder else 0x20
        body = struct.pack("<BHHIIBIIBBHI", 0x74, flags, 32 + len(encoded), len(data), len(data), 2, crc(data),
                           0x5A8E3100, 20, 0x30, len(encoded), attributes) + encoded
        out += struct.pack("<H", crc(body) & 0xFFFF) + body + data
    end = struct.pack("<BHH", 0x7B, 0x4000, 7)
    out += struct.pack("<H", crc(end) & 0xFFFF) + end
    return bytes(out)


def vint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        out.append(byte | (0x80 if value else 0))
        if not value:
            return bytes(out)


def rar5_header(kind, flags, fields, data_size=None):
    body = vint(kind) + vint(flags) + (vint(data_size) if data_size is not None else b"") + fields
    sized = vint(len(body)) + body
    return struct.pack("<I", crc(sized)) + sized


def rar5(entries):
    """entries: (name, bytes) pairs, or (name, None) for a folder; the name a str."""
    out = bytearray(b"Rar!\x1a\x07\x01\x00")
    out += rar5_header(1, 0, vint(0))
    for name, data in entries:
        encoded = name.encode("utf-8")
        if data is None:
            # A folder has an empty data area, as RAR writes it.
            fields = vint(0x0001) + vint(0) + vint(0x10) + vint(0) + vint(0) + vint(len(encoded)) + encoded
            out += rar5_header(2, 0x0002, fields, 0)
            continue
        fields = (vint(0x0004) + vint(len(data)) + vint(0x20) + struct.pack("<I", crc(data)) + vint(0) + vint(0) +
                  vint(len(encoded)) + encoded)
        out += rar5_header(2, 0x0002, fields, len(data)) + data
    out += rar5_header(5, 0, vint(0))
    return bytes(out)
