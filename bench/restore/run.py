#!/usr/bin/env python3
"""obrinex restore --all of the benchmark's 146 MB package (row 5 with its sounds and vehicle table,
installed over a folder of stock files) against the fastest honest way to put the same stock files
back with the same durability: cp -r once per folder over the installed files, then one sync -f.
Runs alternate, each on a fresh copy of the installed folder; prints each run and the median ratio
program/cp.

Usage: bench/restore/run.py OBRINEX [RUNS]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "install"))
from run import MB, ROW, make_game, make_package, timed  # noqa: E402

cli = os.path.abspath(sys.argv[1])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
FOLDERS = ("models", "maps", "sounds", "tables")


def fresh(installed, root):
    game = os.path.join(root, "game")
    shutil.rmtree(game, ignore_errors=True)
    subprocess.run(["cp", "-a", installed, game], check=True)
    subprocess.run(["sync"], check=True)
    return game


def run_cp(stock, game):
    start = time.perf_counter()
    for folder in FOLDERS:
        subprocess.run(["cp", "-r", os.path.join(stock, folder), game], check=True)
    subprocess.run(["sync", "-f", game], check=True)
    return time.perf_counter() - start


def main():
    with tempfile.TemporaryDirectory(prefix="obrinex-bench-", dir=os.environ.get("OBRINEX_BENCH_DIR")) as root:
        pkg, maps = make_package(root)
        stock = make_game(root, "stock", maps, True)
        installed = os.path.join(root, "installed")
        subprocess.run(["cp", "-a", stock, installed], check=True)
        subprocess.run([cli, "install", pkg, "--game", installed, "--car", str(ROW), "--sounds", "--vehicles",
                        "--quiet"], check=True, stdout=subprocess.DEVNULL)
        size = sum(os.path.getsize(os.path.join(b, f)) for b, _, fs in os.walk(stock) for f in fs)
        print(f"restore: {size / MB:.1f} MiB of stock files in {sum(len(fs) for _, _, fs in os.walk(stock))} files")
        ratios = []
        for i in range(runs):
            game = fresh(installed, root)
            ours, _ = timed([cli, "restore", "--game", game, "--all", "--quiet"])
            back = subprocess.run(["diff", "-r", "-x", "carchanger", stock, game], capture_output=True)
            if back.returncode != 0:
                raise SystemExit(f"restore --all did not give the stock files back: {back.stdout.decode()[:300]}")
            theirs = run_cp(stock, fresh(installed, root))
            ratios.append(ours / theirs)
            print(f"  run {i + 1}: obrinex {ours:.3f} s, cp -r + sync -f {theirs:.3f} s, ratio {ours / theirs:.3f}")
        print(f"restore --all: median ratio {statistics.median(ratios):.3f} (target at most 1.0)")


main()
