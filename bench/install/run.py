#!/usr/bin/env python3
"""obrinex install of a 146 MB package against the fastest honest way to put the same files in
place with the same durability: cp run once per folder (once per file only where the game's
name differs from the package's) and one sync. Two game folders: one without the package's
files, and one where every target is a stock file that the ledger keeps. Runs alternate; prints
each run, the median ratio program/cp and the program's peak resident memory for each.

Usage: bench/install/run.py OBRINEX [RUNS]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

cli = os.path.abspath(sys.argv[1])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
MB = 1 << 20

# Row 5's game names and its sounds.
ROW = 5
MODELS = ["fordtco04.4ds", "fordtco14.4ds"]
EXTRA = "fordTrun.4ds"
SOUNDS = {"on.wav": "fordT_on.wav", "off.wav": "fordT_off.wav", "0.wav": "fordT_0.wav",
          "1.wav": "fordT_1.wav", "horn.wav": "horn11.wav"}


def write(path, size, seed):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    block = bytes((seed * 7 + i) % 251 for i in range(65536))
    with open(path, "wb") as f:
        left = size
        while left > 0:
            f.write(block[:min(left, len(block))])
            left -= len(block)


def make_package(root):
    pkg = os.path.join(root, "pkg")
    maps = [f"map{i:03}.bmp" for i in range(100)]
    os.makedirs(pkg)
    with open(os.path.join(pkg, "setup.ini"), "w", newline="\r\n") as f:
        f.write("Bench, Ann, a\ncar.4ds\nextra.4ds\n" + "\n".join(maps) + "\n")
    write(os.path.join(pkg, "models", "car.4ds"), 20 * MB, 1)
    write(os.path.join(pkg, "models", "extra.4ds"), 2 * MB, 2)
    for i, name in enumerate(maps):
        write(os.path.join(pkg, "maps", name), MB, 10 + i)
    for i, name in enumerate(SOUNDS):
        write(os.path.join(pkg, "sounds", name), 300 * 1024, 200 + i)
    write(os.path.join(pkg, "tables", "vehicles.bin"), 64 * 1024, 250)
    return pkg, maps


def make_game(root, name, maps, stock):
    """The game folder; with `stock`, every file the package replaces is there already."""
    game = os.path.join(root, name)
    for folder in ("models", "maps", "sounds", "tables"):
        os.makedirs(os.path.join(game, folder))
    if stock:
        for name in MODELS:
            write(os.path.join(game, "models", name), 20 * MB, 3)
        write(os.path.join(game, "models", EXTRA), 2 * MB, 4)
        for i, name in enumerate(maps):
            write(os.path.join(game, "maps", name), MB, 100 + i)
        for i, name in enumerate(SOUNDS.values()):
            write(os.path.join(game, "sounds", name), 300 * 1024, 220 + i)
        write(os.path.join(game, "tables", "vehicles.bin"), 64 * 1024, 5)
    return game


def fresh(original, root):
    game = os.path.join(root, "game")
    shutil.rmtree(game, ignore_errors=True)
    subprocess.run(["cp", "-a", original, game], check=True)
    subprocess.run(["sync"], check=True)
    return game


def timed(argv):
    """Wall time and peak resident memory (MiB) of one process, the memory as /usr/bin/time tells
    it: the rusage of a child forked from this script counts the script's own pages, which the
    child had before it became the program."""
    with tempfile.NamedTemporaryFile() as peak:
        start = time.perf_counter()
        process = subprocess.run(["/usr/bin/time", "-q", "-f", "%M", "-o", peak.name, *argv],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
        if process.returncode != 0:
            raise SystemExit(f"{argv[0]} failed: {process.stderr.decode()}")
        return elapsed, int(open(peak.name).read().split()[-1]) / 1024


def run_program(pkg, game):
    return timed([cli, "install", pkg, "--game", game, "--car", str(ROW), "--sounds", "--vehicles", "--quiet"])


def run_cp(pkg, game):
    start = time.perf_counter()
    commands = [["cp", f"{pkg}/models/car.4ds", f"{game}/models/{name}"] for name in MODELS]
    commands.append(["cp", f"{pkg}/models/extra.4ds", f"{game}/models/{EXTRA}"])
    commands.append(["cp", *sorted(os.path.join(pkg, "maps", m) for m in os.listdir(f"{pkg}/maps")), f"{game}/maps/"])
    commands += [["cp", f"{pkg}/sounds/{source}", f"{game}/sounds/{target}"] for source, target in SOUNDS.items()]
    commands.append(["cp", f"{pkg}/tables/vehicles.bin", f"{game}/tables/"])
    for command in commands:
        subprocess.run(command, check=True)
    subprocess.run(["sync"], check=True)
    return time.perf_counter() - start


def main():
    with tempfile.TemporaryDirectory(prefix="obrinex-bench-", dir=os.environ.get("OBRINEX_BENCH_DIR")) as root:
        pkg, maps = make_package(root)
        size = sum(os.path.getsize(os.path.join(b, f)) for b, _, fs in os.walk(pkg) for f in fs)
        installed = 2 * 20 * MB + 2 * MB + 100 * MB + 5 * 300 * 1024 + 64 * 1024
        print(f"package: {size / MB:.1f} MiB in {sum(len(fs) for _, _, fs in os.walk(pkg))} files, "
              f"{installed / MB:.1f} MiB installed")
        for scenario, stock in (("a game folder without those files", False),
                                ("every target a stock file the ledger keeps", True)):
            original = make_game(root, "original-stock" if stock else "original-empty", maps, stock)
            ratios, peaks = [], []
            for i in range(runs):
                ours, peak = run_program(pkg, fresh(original, root))
                theirs = run_cp(pkg, fresh(original, root))
                ratios.append(ours / theirs)
                peaks.append(peak)
                print(f"  run {i + 1}: obrinex {ours:.3f} s, cp + sync {theirs:.3f} s, ratio {ours / theirs:.3f}")
            print(f"install, {scenario}: median ratio {statistics.median(ratios):.3f} (target at most 1.10), "
                  f"peak resident memory {max(peaks):.1f} MiB (target under 20 MiB)")


if __name__ == "__main__":
    main()
