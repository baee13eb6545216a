#!/usr/bin/env python3
"""Installing a ~100 MB package (a 20 MB model, 80 maps of 1 MB) with obrinex from its folder,
from a stored ZIP, a deflated ZIP and a tar.gz: the median wall time of RUNS runs of each, a fresh
game folder for every run. The maps are listed in setup.ini in an order unlike the archives'
own, as real packages do.

Usage: bench/archive/run.py PATH-TO-obrinex [RUNS]   (scripts/bench: build-release/bin/obrinex)
"""
import os, random, shutil, statistics, subprocess, sys, tempfile, time

cli = os.path.abspath(sys.argv[1])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


with tempfile.TemporaryDirectory() as root:
    pkg = os.path.join(root, "Racer")
    rng = random.Random(1)
    # Half random bytes, half repeated: compressible as real textures are, not trivially.
    def content(size):
        half = rng.randbytes(size // 2)
        return half + bytes(size - len(half))
    maps = [f"map{i:02}.bmp" for i in range(80)]
    listed = maps[:]
    rng.shuffle(listed)
    write(os.path.join(pkg, "setup.ini"),
          ("Racer, Ann, a\r\ncar.4ds\r\n\r\n" + "".join(m + "\r\n" for m in listed)).encode())
    write(os.path.join(pkg, "models", "car.4ds"), content(20 << 20))
    for name in maps:
        write(os.path.join(pkg, "maps", name), content(1 << 20))
    sources = {"folder": pkg}
    for name, command in (("stored zip", ["zip", "-q0r"]), ("deflated zip", ["zip", "-qr"]),
                          ("tar.gz", ["tar", "czf"])):
        target = os.path.join(root, name.replace(" ", "-") + (".tar.gz" if "tar" in name else ".zip"))
        subprocess.run(command + [target, "Racer"], cwd=root, check=True)
        sources[name] = target
    game = os.path.join(root, "game")
    for name, source in sources.items():
        times = []
        for _ in range(runs):
            shutil.rmtree(game, ignore_errors=True)
            os.makedirs(os.path.join(game, "models"))
            subprocess.run(["sync"], check=True)
            start = time.perf_counter()
            p = subprocess.run([cli, "install", source, "--game", game, "--car", "5"],
                               capture_output=True)
            times.append(time.perf_counter() - start)
            if p.returncode != 0:
                sys.exit(f"{name}: exit {p.returncode}: {p.stderr.decode()}")
        size = os.path.getsize(source) if os.path.isfile(source) else 0
        print(f"{name:13} median {statistics.median(times):6.3f} s  (min {min(times):.3f}, max {max(times):.3f}"
              f"{f', archive {size / 1e6:.0f} MB' if size else ''})")
