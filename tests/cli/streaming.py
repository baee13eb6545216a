#!/usr/bin/env python3
"""obrinex installing from an archive writes each copy straight from the archive into its
temporary file beside the game's file, and replaces nothing, records nothing, until the whole
archive has passed its checks. A run killed while it streams leaves nothing but those
temporaries (no game file replaced, no ledger, no log row), and the next run removes them. A ZIP
whose last entry is damaged leaves nothing at all: not the temporaries of the entries before it.
A tar.gz and a solid 7z whose setup.ini comes last are read once, each byte of the file.

Usage: tests/cli/streaming.py [PATH-TO-obrinex]   (default: build/bin/obrinex)
"""
import os, random, signal, subprocess, sys, tempfile, time, zipfile

from common import check, finish, write, snapshot

cli = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/obrinex")

STOCK = ("models/fordtco04.4ds", "models/fordtco14.4ds", "maps/stock.bmp")
MAPS = [f"m{i:02}.bmp" for i in range(40)]


def fresh_game(path):
    subprocess.run(["rm", "-rf", path], check=True)
    for name in STOCK:
        write(os.path.join(path, name), f"stock {name}".encode())


def temporaries(game):
    return sorted(os.path.relpath(os.path.join(folder, name), game)
                  for folder, _, names in os.walk(game) for name in names if name.startswith("~obx"))


def run(*args):
    p = subprocess.run([cli, *args], capture_output=True, timeout=300)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


with tempfile.TemporaryDirectory() as root:
    rng = random.Random(5)
    package = os.path.join(root, "Racer")
    write(os.path.join(package, "setup.ini"),
          ("Racer, Ann, a\r\ncar.4ds\r\n\r\n" + "".join(m + "\r\n" for m in MAPS)).encode())
    write(os.path.join(package, "models", "car.4ds"), rng.randbytes(4 << 20))
    for name in MAPS:
        write(os.path.join(package, "maps", name), rng.randbytes(2 << 20))
    tgz = os.path.join(root, "racer.tar.gz")
    subprocess.run(["tar", "czf", tgz, "-C", root, "Racer"], check=True)
    game = os.path.join(root, "game")

    # Killed while it streams: the kill lands once some temporaries are written and before the
    # last copy is staged (fewer temporaries than copies, the process still running).
    copies = len(MAPS) + 2
    landed = None
    for attempt in range(5):
        fresh_game(game)
        stock = snapshot(game)
        p = subprocess.Popen([cli, "install", tgz, "--game", game, "--car", "5"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 120
        seen = []
        while time.monotonic() < deadline and p.poll() is None:
            seen = temporaries(game)
            if 3 <= len(seen) < copies // 2:
                break
            time.sleep(0.005)
        if p.poll() is None:
            p.send_signal(signal.SIGKILL)
        p.wait()
        if p.returncode == -signal.SIGKILL and 3 <= len(seen) < copies // 2:
            landed = seen
            break
    check("the kill landed while the archive streamed: the run killed with some of its copies in temporaries",
          landed is not None, f"last exit {p.returncode}, temporaries {seen}")
    after = snapshot(game)
    left = {path for path in after if path not in stock}
    check("a run killed while streaming leaves only temporaries: every game file as it was, no ledger, no log",
          all(after.get(path) == data for path, data in stock.items()) and
          all(os.path.basename(path).startswith("~obx") or path == "carchanger/obrinex/lock" for path in left) and
          any(os.path.basename(path).startswith("~obx") for path in left), sorted(left))

    rc, out, err = run("install", tgz, "--game", game, "--car", "5")
    check("the next run installs and removes the temporaries the killed one left",
          rc == 0 and temporaries(game) == [] and
          snapshot(game)["maps/" + "m00.bmp"] == open(os.path.join(package, "maps", "m00.bmp"), "rb").read(),
          f"exit {rc}: {err} {temporaries(game)}")

    # A ZIP whose last entry is damaged: the entries before it are streamed into temporaries (the
    # run's trace shows them written), and the check of the last one removes them all again.
    zipped = os.path.join(root, "racer.zip")
    last_map = rng.randbytes(1 << 20)
    with zipfile.ZipFile(zipped, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("Racer/setup.ini", ("Racer, Ann, a\r\ncar.4ds\r\n\r\n" +
                                       "".join(m + "\r\n" for m in MAPS[:20] + ["zz.bmp"])).encode())
        z.write(os.path.join(package, "models", "car.4ds"), "Racer/models/car.4ds")
        for name in MAPS[:20]:
            z.write(os.path.join(package, "maps", name), "Racer/maps/" + name)
        z.writestr("Racer/maps/zz.bmp", last_map)
    with zipfile.ZipFile(zipped) as z:
        last = max(z.infolist(), key=lambda i: i.header_offset)
    check("the entry to damage is the ZIP's last", last.filename == "Racer/maps/zz.bmp", last.filename)
    data = bytearray(open(zipped, "rb").read())
    middle = last.header_offset + 30 + len(last.filename) + last.compress_size // 2
    for i in range(16):
        data[middle + i] ^= 0x5A
    damaged = os.path.join(root, "damaged.zip")
    write(damaged, bytes(data))
    check("unzip finds the last entry damaged and the others sound",
          subprocess.run(["unzip", "-tq", zipped], capture_output=True).returncode == 0 and
          subprocess.run(["unzip", "-tq", damaged], capture_output=True).returncode != 0, "")
    fresh_game(game)
    stock = snapshot(game)
    trace = os.path.join(root, "trace.jsonl")
    rc, out, err = run("install", damaged, "--game", game, "--car", "5", "--json", "--trace", trace)
    traced = open(trace).read() if os.path.exists(trace) else ""
    written = {line.split('"path":"')[1].split('"')[0] for line in traced.splitlines()
               if '"path":"' in line and "~obx" in line}
    check("the entries before the damaged one were streamed into temporaries first (the trace)",
          len(written) >= 20, f"{len(written)} temporaries traced: {traced[:600]}")
    check("a ZIP whose last entry is damaged: status 1, named damaged, nothing written, no temporary",
          rc == 1 and "is damaged" in out and "zz.bmp" in out and temporaries(game) == [] and
          {p: d for p, d in snapshot(game).items() if p != "carchanger/obrinex/lock"} == stock,
          f"exit {rc}: {out} {err} {temporaries(game)}")

    # Each byte of an archive is read once: a tar.gz is unpacked whole by its index pass, and a
    # solid 7z up to its setup.ini, which 7-Zip puts after the maps; what is unpacked on the way
    # waits in the game folder and moves beside its game file. strace counts the bytes read from
    # the archive file.
    seven = os.path.join(root, "racer.7z")
    subprocess.run(["7zz", "a", "-bd", "-bso0", "-ms=on", seven, "Racer"], cwd=root, check=True)
    listed = subprocess.run(["7zz", "l", "-slt", seven], capture_output=True, text=True).stdout
    order = [line[len("Path = "):] for line in listed.splitlines() if line.startswith("Path = Racer")]
    check("the 7z is solid and its setup.ini comes after its maps",
          "Solid = +" in listed and order.index("Racer/setup.ini") > order.index("Racer/maps/m00.bmp"), order)
    for archive in (tgz, seven):
        fresh_game(game)
        log = os.path.join(root, "reads.strace")
        p = subprocess.run(["strace", "-f", "-qq", "-e", "trace=openat,read,pread64", "-o", log,
                            cli, "install", archive, "--game", game, "--car", "5", "--quiet"],
                           capture_output=True, timeout=300,
                           env={**os.environ, "ASAN_OPTIONS": "detect_leaks=0"})  # no leak check under ptrace
        descriptors, read = set(), 0
        for line in open(log):
            if "openat(" in line and os.path.basename(archive) + '"' in line and "= " in line:
                descriptors.add(line.rsplit("= ", 1)[1].split()[0])
            elif ("read(" in line or "pread64(" in line) and "= " in line:
                fd = line.split("(", 1)[1].split(",", 1)[0]
                result = line.rsplit("= ", 1)[1].split()[0]
                if fd in descriptors and result.isdigit():
                    read += int(result)
        size = os.path.getsize(archive)
        check(f"install from the {os.path.basename(archive)} reads the archive once ({read} bytes read of {size})",
              p.returncode == 0 and size <= read < size * 1.1 and temporaries(game) == [] and
              snapshot(game)["maps/m39.bmp"] == open(os.path.join(package, "maps", "m39.bmp"), "rb").read(),
              f"exit {p.returncode}: {p.stderr.decode()[-400:]} {temporaries(game)}")

finish("streaming")
