#!/usr/bin/env python3
"""Writes the seed corpus of the archive fuzz target into tests/fuzz/seeds/archive/: a small
package in every kind of archive obrinex reads (ZIP with and without its UTF-8 flag, in code
page 437 and Windows-1252, with Unicode path fields; 7z; tar in PAX and raw bytes, plain and
compressed with gzip, bzip2, xz, lzma and zstd; RAR 4 and 5), names beyond ASCII, and damaged
copies (a changed byte under a check, a cut end). Needs zip, 7zz, tar, gzip, bzip2, xz, zstd.

Usage: tests/fuzz/archive_seeds.py
"""
import io, os, shutil, struct, subprocess, sys, tarfile, tempfile, zlib

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "cli"))
import rar  # noqa: E402

out = os.path.join(here, "seeds", "archive")
FOLDER = "Škoda 1000 MB"
FILES = {
    "setup.ini": "Škoda, Jürgen, j@x\r\nKäfer.4ds\r\nextra.4ds\r\nStraße.map\r\nb.map\r\n".encode("cp1252"),
    "models/Käfer.4ds": b"model", "models/extra.4ds": b"extra", "maps/Straße.map": b"map", "maps/b.map": b"b",
    "color/Grün.map": b"green", "cars/Sport.4ds": b"sport", "sounds/horn.wav": b"horn", "sounds/0.wav": b"idle",
    "tables/vehicles.bin": b"table", "readme.txt": "[deutsch]\r\n1=Grüße\r\n[english]\r\n1=Hi\r\n".encode("cp1252"),
}
ENTRIES = [(f"{FOLDER}/{name}", data) for name, data in sorted(FILES.items())]


def save(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


def zip_raw(entries, encode, flag=False, unicode_field=False):
    body, directory = b"", b""
    for name, data in entries:
        raw, extra = encode(name), b""
        if unicode_field:
            utf8 = name.encode()
            extra = struct.pack("<HHBI", 0x7075, 5 + len(utf8), 1, zlib.crc32(raw)) + utf8
        flags, crc, offset = 0x0800 if flag else 0, zlib.crc32(data), len(body)
        body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, 0, 0, 0x21, crc, len(data), len(data), len(raw),
                            len(extra)) + raw + extra + data
        directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, flags, 0, 0, 0x21, crc, len(data),
                                 len(data), len(raw), len(extra), 0, 0, 0, 0, offset) + raw + extra
    return body + directory + struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries),
                                          len(directory), len(body), 0)


def tar_bytes(fmt, encoding):
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=fmt, encoding=encoding) as t:
        for name, data in ENTRIES:
            info = tarfile.TarInfo(name)
            info.size = len(data)
            t.addfile(info, io.BytesIO(data))
    # Up to the two zero blocks that end the archive, without the padding to a whole record.
    data = buffer.getvalue().rstrip(b"\0")
    return data + bytes(-len(data) % 512 + 1024)


def with_tool(command, work):
    source = os.path.join(work, "src")
    shutil.rmtree(source, ignore_errors=True)
    for name, data in ENTRIES:
        path = os.path.join(source, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    target = os.path.join(work, "archive" + command[1])
    if os.path.exists(target):
        os.remove(target)
    subprocess.run(command[2:] + [target, FOLDER], cwd=source, check=True, env={**os.environ, "LC_ALL": "C.UTF-8"})
    with open(target, "rb") as f:
        return f.read()


def damaged(data):
    """One byte changed in the colour's bytes where they stand as they are, else in the middle."""
    data = bytearray(data)
    at = data.find(b"green")
    at = at if at >= 0 else len(data) // 2
    data[at] ^= 0x20
    return bytes(data)


def compressed(command, data):
    return subprocess.run(command, input=data, capture_output=True, check=True).stdout


shutil.rmtree(out, ignore_errors=True)
os.makedirs(out)
seeds = {
    "flag.zip": zip_raw(ENTRIES, lambda n: n.encode(), flag=True),
    "utf8.zip": zip_raw(ENTRIES, lambda n: n.encode()),
    "cp437.zip": zip_raw([(n.replace("Š", "S"), d) for n, d in ENTRIES], lambda n: n.encode("cp437")),
    "cp1252.zip": zip_raw(ENTRIES, lambda n: n.encode("cp1252")),
    "unicode-path.zip": zip_raw(ENTRIES, lambda n: n.encode("ascii", "replace"), unicode_field=True),
    "pax.tar": tar_bytes(tarfile.PAX_FORMAT, "utf-8"),
    "cp1252.tar": tar_bytes(tarfile.GNU_FORMAT, "cp1252"),
    "rar4.rar": rar.rar4(ENTRIES),
    "rar5.rar": rar.rar5(ENTRIES),
}
with tempfile.TemporaryDirectory() as work:
    seeds["zip-tool.zip"] = with_tool(["zip", ".zip", "zip", "-qr"], work)
    seeds["7z.7z"] = with_tool(["7zz", ".7z", "7zz", "a", "-bd", "-bso0"], work)
    seeds["7z-stored.7z"] = with_tool(["7zz", ".7z", "7zz", "a", "-bd", "-bso0", "-mx0"], work)
tar = seeds["pax.tar"]
for name, command in (("gz", ["gzip", "-9nc"]), ("bz2", ["bzip2", "-9c"]), ("xz", ["xz", "-c"]),
                      ("lzma", ["xz", "--format=lzma", "-c"]), ("zst", ["zstd", "-qc"]),
                      ("nocheck.zst", ["zstd", "-qc", "--no-check"]), ("nocheck.xz", ["xz", "--check=none", "-c"])):
    seeds[f"pax.tar.{name}"] = compressed(command, tar)
for name in list(seeds):
    seeds[f"damaged-{name}"] = damaged(seeds[name])
seeds["cut-end.zip"] = seeds["flag.zip"][:-5]
seeds["cut-half.tar.gz"] = seeds["pax.tar.gz"][:len(seeds["pax.tar.gz"]) // 2]
for name, data in seeds.items():
    save(name, data)
print(f"{len(seeds)} seeds in {out}")
