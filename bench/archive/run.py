#!/usr/bin/env python3
"""Installing a ~100 MB package (a 20 MB model, 80 maps of 1 MB) with obrinex from its folder,
from a stored ZIP, a deflated ZIP and a tar.gz, against what a player does by hand with the
deflated ZIP: unzip it into a scratch folder, copy each of its folders into the game folder with
one cp, and sync the game folder's file system (sync -f). The sources take turns run by run, in
an order that rotates, so that whatever else the machine does falls on all of them alike; a
fresh game folder for every run. The maps are listed in setup.ini in an order unlike the
archives' own, as real packages do. Prints the median wall time of each and its ratio to the
work by hand.

Usage: bench/archive/run.py PATH-TO-obrinex [RUNS]   (scripts/bench: build-release/bin/obrinex)
"""
import os, random, shutil, statistics, subprocess, sys, tempfile, time

cli = os.path.abspath(sys.argv[1])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def run(command, **kwargs):
    p = subprocess.run(command, capture_output=True, **kwargs)
    if p.returncode != 0:
        sys.exit(f"{' '.join(command)}: exit {p.returncode}: {p.stderr.decode()}")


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
    archives = {}
    for name, command in (("stored zip", ["zip", "-q0r"]), ("deflated zip", ["zip", "-qr"]),
                          ("tar.gz", ["tar", "czf"])):
        target = os.path.join(root, name.replace(" ", "-") + (".tar.gz" if "tar" in name else ".zip"))
        run(command + [target, "Racer"], cwd=root)
        archives[name] = target
    game = os.path.join(root, "game")
    scratch = os.path.join(root, "scratch")

    def obrinex(source):
        return lambda: run([cli, "install", source, "--game", game, "--car", "5"])

    def by_hand():
        run(["unzip", "-q", archives["deflated zip"], "-d", scratch])
        for folder in ("models", "maps"):
            run(["cp", "-r", os.path.join(scratch, "Racer", folder), game])
        run(["sync", "-f", game])

    sources = {"folder": obrinex(pkg), **{name: obrinex(path) for name, path in archives.items()},
               "unzip + cp + sync": by_hand}
    times = {name: [] for name in sources}
    order = list(sources)
    for turn in range(runs):
        for name in order[turn % len(order):] + order[:turn % len(order)]:
            for folder in (game, scratch):
                shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(os.path.join(game, "models"))
            run(["sync"])
            start = time.perf_counter()
            sources[name]()
            times[name].append(time.perf_counter() - start)
    hand = statistics.median(times["unzip + cp + sync"])
    for name, measured in times.items():
        source = archives.get(name)
        size = f", archive {os.path.getsize(source) / 1e6:.0f} MB" if source else ""
        print(f"{name:17} median {statistics.median(measured):6.3f} s  (min {min(measured):.3f}, "
              f"max {max(measured):.3f}{size})  {statistics.median(measured) / hand:5.2f} of the work by hand")
