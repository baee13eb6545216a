#!/usr/bin/env python3
"""obrinex reading archives in a few MiB, whatever the archive holds or claims. An installation
from a deflated ZIP, a tar.gz and a 7z of a 60 MB package, and inspect of each, peak under
20 MiB of resident memory (the 7z with a 1 MiB dictionary: the decoder's window is the archive's
choice, 16 MiB for 7-Zip's default, and is memory the format needs). A run that reads an archive holds its data segment to a limit, so that
a header claiming a huge block (here a 7z whose LZMA2 coder claims a 1 GiB dictionary) makes the
allocation fail inside libarchive: the archive is named damaged, status 1, nothing written, the
process small; the same archive claiming a small dictionary is sound, which shows that the claim
is what fails.

The limit is not set in a build with AddressSanitizer, whose shadow memory a limit of the data
segment forbids; the test then says so and checks nothing. scripts/test runs it on the release
build.

Usage: tests/cli/memory.py PATH-TO-obrinex   (scripts/test: build-release/bin/obrinex)
"""
import json, os, random, shutil, struct, subprocess, sys, tempfile, zlib

from common import check, finish, write, snapshot

cli = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-release/bin/obrinex")
LIMIT_KIB = 20 * 1024


def measured(*args):
    """Status, standard output, standard error and peak resident memory (KiB) of one run, as
    /usr/bin/time tells it (the rusage of a child this process forks would count this process's
    own memory, which the child had before it became obrinex)."""
    with tempfile.NamedTemporaryFile() as peak:
        p = subprocess.run(["/usr/bin/time", "-q", "-f", "%M", "-o", peak.name, cli, *args], capture_output=True)
        return (p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace"),
                int(open(peak.name).read().split()[-1]))


def claiming(source, target, prop):
    """The 7z `source` (its header not compressed) with its LZMA2 coder's dictionary property set to
    `prop`, and the header's CRCs made to match: a claim that no check of the format catches."""
    data = bytearray(open(source, "rb").read())
    offset, size = struct.unpack_from("<QQ", data, 12)
    start = 32 + offset
    at = data.find(b"\x21\x21\x01", start)
    data[at + 3] = prop
    struct.pack_into("<I", data, 28, zlib.crc32(data[start:start + size]))
    struct.pack_into("<I", data, 8, zlib.crc32(data[12:32]))
    write(target, bytes(data))


linked = subprocess.run(["ldd", cli], capture_output=True, text=True).stdout
if "libasan" in linked:
    print(f"memory: skipped: {cli} is built with AddressSanitizer, which runs without the data limit "
          "(its shadow memory needs terabytes of address space); run it on the release build")
    sys.exit(0)

with tempfile.TemporaryDirectory() as root:
    rng = random.Random(28)
    package = os.path.join(root, "Racer")
    maps = [f"map{i:02}.bmp" for i in range(40)]
    write(os.path.join(package, "setup.ini"),
          ("Racer, Ann, a\r\ncar.4ds\r\n\r\n" + "".join(m + "\r\n" for m in reversed(maps))).encode())
    write(os.path.join(package, "models", "car.4ds"), rng.randbytes(10 << 20) + bytes(10 << 20))
    for name in maps:
        write(os.path.join(package, "maps", name), rng.randbytes(512 << 10) + bytes(512 << 10))
    archives = {"deflated ZIP": os.path.join(root, "racer.zip"), "tar.gz": os.path.join(root, "racer.tgz"),
                "7z": os.path.join(root, "racer.7z")}
    subprocess.run(["zip", "-qr", archives["deflated ZIP"], "Racer"], cwd=root, check=True)
    subprocess.run(["tar", "czf", archives["tar.gz"], "Racer"], cwd=root, check=True)
    subprocess.run(["7zz", "a", "-bd", "-bso0", "-md=1m", archives["7z"], "Racer"], cwd=root, check=True)
    game = os.path.join(root, "game")
    for name, path in archives.items():
        shutil.rmtree(game, ignore_errors=True)
        os.makedirs(os.path.join(game, "models"))
        rc, out, err, peak = measured("install", path, "--game", game, "--car", "5", "--quiet")
        installed = snapshot(game)
        check(f"install from a {name} of 60 MB: done, under 20 MiB resident",
              rc == 0 and peak < LIMIT_KIB and
              installed.get("maps/" + maps[0]) == open(os.path.join(package, "maps", maps[0]), "rb").read(),
              f"exit {rc}, {peak} KiB: {err}")
        rc, out, err, peak = measured("inspect", path, "--json")
        check(f"inspect of a {name} of 60 MB, every check read through: under 20 MiB resident",
              rc == 0 and json.loads(out)["installable"] and peak < LIMIT_KIB, f"exit {rc}, {peak} KiB: {err}")

    # A header's claim: the whole package in one small 7z with its header left uncompressed, so
    # that the coder's property can be changed and the CRCs made to match.
    small = os.path.join(root, "small")
    write(os.path.join(small, "Racer", "setup.ini"), b"Racer, Ann, a\r\ncar.4ds\r\n\r\na.map\r\n")
    write(os.path.join(small, "Racer", "models", "car.4ds"), rng.randbytes(100000))
    write(os.path.join(small, "Racer", "maps", "a.map"), b"map")
    plain = os.path.join(root, "plain.7z")
    subprocess.run(["7zz", "a", "-bd", "-bso0", "-mhc=off", "-m0=LZMA2", plain, "Racer"], cwd=small, check=True)
    modest, hostile = os.path.join(root, "modest.7z"), os.path.join(root, "hostile.7z")
    claiming(plain, modest, 20)  # a 2 MiB dictionary
    claiming(plain, hostile, 36)  # 1 GiB
    rc, out, err, peak = measured("inspect", modest, "--json")
    check("a 7z claiming a 2 MiB dictionary is sound: the claim alone is what the next one changes",
          rc == 0 and json.loads(out)["installable"], f"exit {rc}: {out} {err}")
    rc, out, err, peak = measured("inspect", hostile, "--json")
    problems = json.loads(out)["problems"] if out.startswith("{") else []
    check("a 7z claiming a 1 GiB dictionary: the allocation fails within the limit, named damaged, "
          "status 1, no crash, under 20 MiB resident",
          rc == 1 and problems and "is damaged" in problems[0] and peak < LIMIT_KIB, f"exit {rc}, {peak} KiB: {out} {err}")
    shutil.rmtree(game, ignore_errors=True)
    os.makedirs(os.path.join(game, "models"))
    write(os.path.join(game, "models", "fordtco04.4ds"), b"stock")
    before = snapshot(game)
    rc, out, err, peak = measured("install", hostile, "--game", game, "--car", "5", "--json")
    after = {p: d for p, d in snapshot(game).items() if p != "carchanger/obrinex/lock"}
    check("installing it: damaged, status 1, nothing written, no temporary, under 20 MiB resident",
          rc == 1 and "is damaged" in out and after == before and peak < LIMIT_KIB, f"exit {rc}, {peak} KiB: {out} {err}")

finish("memory")
