#!/usr/bin/env python3
"""obrinex installing from archives: the wall time and the peak resident memory of each source,
against what a player does by hand with the same archive: unpack it into a scratch folder (unzip,
tar x, 7zz x), copy each of its folders into the game folder with one cp, and sync the game
folder's file system (sync -f).

Two packages: one shaped as bench/install's (146 MB: two models, 100 maps of 1 MB, sounds, the
vehicle table; installed over row 5 with --sounds --vehicles), its files half random bytes and
half zeros, as compressible as real textures are, from its folder, a deflated ZIP, a tar.gz and a 7z;
and one of 524 MB of random bytes (a 20 MB model, 100 maps of 5 MB) from a deflated ZIP and a
tar.gz, each archive as large. The maps are
listed in setup.ini in an order unlike the archives' own, as real packages do. The sources take
turns run by run, in an order that rotates, so that whatever else the machine does falls on all
of them alike; a fresh game folder for every run. Prints the median wall time of each, its ratio
to the work by hand with the same archive, and its largest peak resident memory; and the same of
`obrinex inspect` of each archive, which reads every file through.

Usage: bench/archive/run.py PATH-TO-obrinex [RUNS] [large]   (scripts/bench: build-release/bin/obrinex)
       large: the 524 MB package only
"""
import os, random, shutil, statistics, subprocess, sys, tempfile, time

cli = os.path.abspath(sys.argv[1])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
only_large = sys.argv[3:] == ["large"]
MB = 1 << 20
SOUNDS = ["on.wav", "off.wav", "0.wav", "1.wav", "horn.wav"]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


RNG = random.Random(1)


def content(size):
    """Half random bytes, half repeated: compressible as real textures are, not trivially."""
    half = RNG.randbytes(size // 2)
    return half + bytes(size - len(half))


def run(command, **kwargs):
    p = subprocess.run(command, capture_output=True, **kwargs)
    if p.returncode != 0:
        sys.exit(f"{' '.join(command)}: exit {p.returncode}: {p.stderr.decode()}")


def measured(command):
    """Wall time and peak resident memory (MiB) of one process, the memory as /usr/bin/time -v
    tells it (the rusage of a child forked from this script would count the script's own memory,
    which the child had before it became obrinex)."""
    with tempfile.NamedTemporaryFile() as peak:
        start = time.perf_counter()
        p = subprocess.run(["/usr/bin/time", "-q", "-f", "%M", "-o", peak.name, *command], capture_output=True)
        elapsed = time.perf_counter() - start
        if p.returncode != 0:
            sys.exit(f"{' '.join(command)}: exit {p.returncode}: {p.stderr.decode()}")
        return elapsed, int(open(peak.name).read().split()[-1]) / 1024


def bench_package(root):
    pkg = os.path.join(root, "bench")
    maps = [f"map{i:03}.bmp" for i in range(100)]
    listed = maps[:]
    random.Random(3).shuffle(listed)
    write(os.path.join(pkg, "setup.ini"),
          ("Bench, Ann, a\r\ncar.4ds\r\nextra.4ds\r\n" + "".join(m + "\r\n" for m in listed)).encode())
    write(os.path.join(pkg, "models", "car.4ds"), content(20 * MB))
    write(os.path.join(pkg, "models", "extra.4ds"), content(2 * MB))
    for i, name in enumerate(maps):
        write(os.path.join(pkg, "maps", name), content(MB))
    for i, name in enumerate(SOUNDS):
        write(os.path.join(pkg, "sounds", name), content(300 * 1024))
    write(os.path.join(pkg, "tables", "vehicles.bin"), content(64 * 1024))
    return pkg, ["--sounds", "--vehicles"]


def large_package(root):
    pkg = os.path.join(root, "large")
    maps = [f"map{i:03}.bmp" for i in range(100)]
    listed = maps[:]
    random.Random(4).shuffle(listed)
    write(os.path.join(pkg, "setup.ini"),
          ("Large, Ann, a\r\ncar.4ds\r\n\r\n" + "".join(m + "\r\n" for m in listed)).encode())
    # Random bytes, which no compression shrinks: the archives are as large as the package.
    write(os.path.join(pkg, "models", "car.4ds"), RNG.randbytes(20 * MB))
    for name in maps:
        write(os.path.join(pkg, "maps", name), RNG.randbytes(5 * MB))
    return pkg, []


def pack(kind, pkg, target):
    parent, name = os.path.split(pkg)
    commands = {"deflated ZIP": ["zip", "-qr", target, name], "tar.gz": ["tar", "czf", target, name],
                "7z": ["7zz", "a", "-bd", "-bso0", target, name]}
    run(commands[kind], cwd=parent)


def unpack(kind, archive, scratch):
    os.makedirs(scratch, exist_ok=True)
    commands = {"deflated ZIP": ["unzip", "-q", archive, "-d", scratch], "tar.gz": ["tar", "xzf", archive, "-C", scratch],
                "7z": ["7zz", "x", "-bd", "-bso0", f"-o{scratch}", archive]}
    run(commands[kind])


with tempfile.TemporaryDirectory(prefix="obrinex-bench-", dir=os.environ.get("OBRINEX_BENCH_DIR")) as root:
    sources = {}  # name -> (command or callable, package options)
    game = os.path.join(root, "game")
    scratch = os.path.join(root, "scratch")
    packages = ((bench_package, ("deflated ZIP", "tar.gz", "7z")), (large_package, ("deflated ZIP", "tar.gz")))
    for make, kinds in packages[1:] if only_large else packages:
        pkg, options = make(root)
        label = os.path.basename(pkg)
        install = lambda source, options=options: measured(
            [cli, "install", source, "--game", game, "--car", "5", "--quiet", *options])
        if make is bench_package:
            sources[f"{label}: folder"] = (lambda pkg=pkg, install=install: install(pkg), None)
        for kind in kinds:
            extension = {"deflated ZIP": ".zip", "tar.gz": ".tar.gz", "7z": ".7z"}[kind]
            archive = os.path.join(root, label + extension)
            pack(kind, pkg, archive)
            name = os.path.basename(pkg)

            def by_hand(kind=kind, archive=archive, name=name):
                start = time.perf_counter()
                unpack(kind, archive, scratch)
                for folder in sorted(os.listdir(os.path.join(scratch, name))):
                    if os.path.isdir(os.path.join(scratch, name, folder)):
                        run(["cp", "-r", os.path.join(scratch, name, folder), game])
                run(["sync", "-f", game])
                return time.perf_counter() - start, None

            size = os.path.getsize(archive) / 1e6
            if kind == "7z":
                # The decoder's window is as large as the dictionary the archive was made with
                # (LZMA2:25 is 32 MiB), and is memory any reader of it needs.
                listing = subprocess.run(["7zz", "l", "-slt", archive], capture_output=True, text=True).stdout
                methods = sorted({line.split(" = ", 1)[1] for line in listing.splitlines()
                                  if line.startswith("Method = ") and line != "Method = "})
                kind_shown = f"7z {','.join(methods)}"
            else:
                kind_shown = kind
            sources[f"{label}: {kind_shown} ({size:.0f} MB)"] = (
                lambda archive=archive, install=install: install(archive), f"{label}: {kind} by hand")
            sources[f"{label}: {kind} by hand"] = (by_hand, None)
            sources[f"{label}: {kind} inspect"] = (lambda archive=archive: measured([cli, "inspect", archive]), None)

    times = {name: [] for name in sources}
    peaks = {name: [] for name in sources}
    order = list(sources)
    for turn in range(runs):
        for name in order[turn % len(order):] + order[:turn % len(order)]:
            for folder in (game, scratch):
                shutil.rmtree(folder, ignore_errors=True)
            for folder in ("models", "maps", "sounds", "tables"):
                os.makedirs(os.path.join(game, folder))
            run(["sync"])
            elapsed, peak = sources[name][0]()
            times[name].append(elapsed)
            if peak is not None:
                peaks[name].append(peak)
    for name, measured_times in times.items():
        median = statistics.median(measured_times)
        hand = sources[name][1]
        ratio = f"{median / statistics.median(times[hand]):5.2f} of unpack + cp + sync -f" if hand else ""
        peak = f"peak {max(peaks[name]):6.1f} MiB" if peaks[name] else " " * 16
        print(f"{name:32} median {median:7.3f} s (min {min(measured_times):.3f}, max {max(measured_times):.3f})  "
              f"{peak}  {ratio}")
