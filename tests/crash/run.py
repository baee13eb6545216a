#!/usr/bin/env python3
"""Crash consistency of an installation: the wizard's run is traced (obrinex-script's `trace`),
every state a crash could leave is rebuilt from the trace (explore.py, whose header states
the model), and each must restore to the original files with `obrinex restore --all` and then
take a fresh installation whole. The installation replaces stock models, sounds and a map,
creates a map the game lacks, and backs up the models and sounds into install_backup.

Usage: tests/crash/run.py [PATH-TO-obrinex] [PATH-TO-obrinex-script]
Exit status 1 when a state fails; each failure is listed with its crash point and what it lost.
"""
import collections, os, subprocess, sys, tempfile, time, unittest

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import explore  # noqa: E402

cli = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/obrinex")
driver = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "build/bin/obrinex-script")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def filler(text, size):
    return (text.encode() * (size // len(text) + 1))[:size]


def main():
    model = unittest.TextTestRunner(stream=sys.stdout, verbosity=0).run(
        unittest.defaultTestLoader.loadTestsFromName("explore_test"))
    started = time.monotonic()
    # A folder in memory when there is one: the runs flush a great deal, and no disk need see it.
    base = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
    with tempfile.TemporaryDirectory(dir=base, prefix="obrinex-crash-") as root:
        game, package = os.path.join(root, "game"), os.path.join(root, "pkg")
        for name in ("models/fordtco04.4ds", "models/fordtco14.4ds", "models/fordTrun.4ds", "sounds/fordT_0.wav",
                     "sounds/horn11.wav", "maps/stock.bmp", "install_backup/old.4ds"):
            write(os.path.join(game, name), filler(f"stock {name} ", 3000))
        write(os.path.join(package, "setup.ini"), b"Racer, Ann, a\r\ncar.4ds\r\nextra.4ds\r\nstock.bmp\r\nnew.bmp\r\n")
        for name in ("models/car.4ds", "models/extra.4ds", "maps/stock.bmp", "maps/new.bmp", "sounds/horn.wav",
                     "sounds/0.wav"):
            write(os.path.join(package, name), filler(f"package {name} ", 4000))
        initial = explore.read_folder(game)

        # Row 5 over its stock models, the model backup, and the sounds with their backup.
        trace = os.path.join(root, "trace.jsonl")
        script = [f"exe {package}/Setup.exe", f"trace {trace}", "start", "click Button2", "click Button5",
                  f"type Edit1 {game}/", "select ComboBox1 5", "click RadioButton4", "click Button8",
                  "click CheckBox1", "click CheckBox2", "click Button18", "get page"]
        p = subprocess.run([driver], input=("\n".join(script) + "\n").encode(), capture_output=True, timeout=60)
        if b'"Fertig"' not in p.stdout or b"refused" in p.stdout:
            print("FAIL the traced installation did not finish:", p.stdout.decode(), p.stderr.decode())
            return 1
        final = explore.read_folder(game)
        with open(trace) as f:
            ops = explore.annotate(explore.load_trace(f, game), initial)
        if _replayed(ops, initial) != final:
            print("FAIL the trace does not rebuild the folder the run left: an operation was not recorded")
            return 1

        distinct, tried = explore.explore(ops, initial)
        scratch = os.path.join(root, "scratch")
        os.makedirs(scratch)
        checker = explore.Checker(cli, [package, "--car", "5", "--backup-models", "--sounds", "--backup-sounds"],
                                  initial, final, scratch)
        failed = explore.check_all(distinct, checker)
    elapsed = time.monotonic() - started
    print(f"{len(ops)} operations, {len(ops) + 1} crash points, {len(tried)} states tried, {len(distinct)} distinct, "
          f"{len(failed)} distinct states failed, {elapsed:.1f} s")
    report(ops, tried, failed)
    return 1 if failed or not model.wasSuccessful() else 0


def _replayed(ops, initial):
    disk = explore._Disk(initial)
    for op in ops:
        disk.apply(op)
    return disk.state()


def report(ops, tried, failed):
    """Each failure once, by its cause: a run killed at k (nothing lost), or one operation whose
    loss alone breaks a crash point that the killed run survives; then the other states."""
    killed = {k: key for k, lost, key in tried if lost == ["nothing"]}
    causes = collections.defaultdict(list)
    for k, lost, key in tried:
        if key not in failed:
            continue
        if lost == ["nothing"]:
            causes["the run killed (nothing lost)"].append((k, lost, key))
        elif len(lost) == 1 and lost[0].startswith("#") and killed[k] not in failed:
            causes["losing " + lost[0].split(" (only")[0].removesuffix(" lost")].append((k, lost, key))
        elif killed[k] not in failed:
            causes["losing " + lost[0]].append((k, lost, key))
    for cause, entries in sorted(causes.items(), key=lambda item: min(e[0] for e in item[1])):
        points = sorted({e[0] for e in entries})
        k, lost, key = entries[0]
        last = ops[k - 1].describe() if k else "none"
        print(f"FAIL {cause}: {len(entries)} states at k = {points[0]} to {points[-1]}; first at k = {k} "
              f"(the last operation {last}), lost: {'; '.join(lost)}")
        for problem in failed[key]:
            print(f"     {problem[:600]}")


if __name__ == "__main__":
    sys.exit(main())
