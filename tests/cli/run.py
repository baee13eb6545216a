#!/usr/bin/env python3
"""obrinex end to end: bad input gets one line and status 2 with nothing written, the game
folder is found in a fake home's Wine prefixes and used when --game is left out, and the
texts and JSON of inspect and log.

Usage: tests/cli/run.py [PATH-TO-obrinex]   (default: build/bin/obrinex)
"""
import json, os, shutil, subprocess, sys, tempfile

from common import check, finish, write, snapshot, tree

cli = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/obrinex")


def run(args, home, cwd, env=None):
    environ = {k: v for k, v in os.environ.items() if k != "WINEPREFIX"}
    environ.update({"HOME": home, "LC_ALL": "C.UTF-8"}, **(env or {}))
    p = subprocess.run([cli, *args], capture_output=True, cwd=cwd, env=environ, timeout=30)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def prefix(path, record):
    """A 32-bit Wine prefix whose game recorded RECORD, with C: mapped to drive_c."""
    data = ",".join(f"{b:02x}" for b in record.encode("cp1252") + b"\0")
    write(os.path.join(path, "system.reg"),
          b"WINE REGISTRY Version 2\n#arch=win32\n\n[Software\\\\Kelvarion\\\\Zarvo] 1\n\"idir\"=hex:" +
          data.encode() + b"\n")
    os.makedirs(os.path.join(path, "drive_c"), exist_ok=True)
    os.makedirs(os.path.join(path, "dosdevices"), exist_ok=True)
    os.symlink("../drive_c", os.path.join(path, "dosdevices", "c:"))


with tempfile.TemporaryDirectory() as root:
    home, cwd, empty_home = (os.path.join(root, n) for n in ("home", "cwd", "empty"))
    pkg, game = os.path.join(root, "pkg"), os.path.join(root, "game")
    for folder in (home, cwd, empty_home, os.path.join(game, "models")):
        os.makedirs(folder)
    write(os.path.join(pkg, "setup.ini"), b"Racer, Ann, ann@example.com\r\ncar.4ds\r\n\r\na.map\r\nb.map\r\n")
    write(os.path.join(pkg, "models", "car.4ds"), b"MODEL")
    write(os.path.join(pkg, "maps", "a.map"), b"MAP")
    prefix(os.path.join(home, ".wine"), "C:\\Games\\Zarvo\\")
    wine_game = os.path.join(home, ".wine", "drive_c", "Games", "Zarvo")
    os.makedirs(wine_game)
    # A bottle whose record names a folder that is not there.
    prefix(os.path.join(home, ".local/share/bottles/bottles/Other"), "C:\\Zarvo\\")
    before = {p: tree(p) for p in (cwd, pkg, game, home)}

    # Bad input: status 2, one line on standard error, nothing on standard output.
    for args, home_for in (
            (["frobnicate"], home), ([], home), (["cars", "--lang", "latin"], home), (["cars", "extra"], home),
            (["cars", "--json", "--frobnicate"], home), (["inspect"], home), (["inspect", pkg, pkg], home),
            (["log", "--game"], home),
            (["log", "--game", "", "--json"], home), (["log", "--json"], empty_home), (["games", "x"], home)):
        rc, out, err = run(args, home_for, cwd)
        check(f"status 2 for {args}", rc == 2 and out == "" and len(err.strip().splitlines()) == 1,
              f"exit {rc}, stdout {out[:60]!r}, stderr {err!r}")

    # A folder named in letters that Windows-1252 lacks is a folder like any other: one that is
    # missing is named, as the host spells it, as not existing.
    cyrillic = os.path.join(root, "\u043f\u0430\u043a\u0435\u0442")
    rc, out, err = run(["inspect", cyrillic], home, cwd)
    check("a missing folder named in Cyrillic is named as not existing",
          rc == 1 and f'The package "{cyrillic}" does not exist.' in out and "setup.ini" not in out and err == "",
          f"exit {rc}: {out!r} {err!r}")

    for command in ("cars", "inspect", "games", "log"):
        rc, out, _ = run([command, "--help"], home, cwd)
        check(f"{command} --help shows an example", rc == 0 and "Example:" in out, f"exit {rc}: {out[-200:]!r}")

    # The game found in the prefixes, and used when --game is left out.
    rc, out, err = run(["games", "--json"], home, cwd)
    games = json.loads(out)["games"] if rc == 0 else None
    check("games lists both prefixes by path", games == [
        {"folder": os.path.join(home, ".local/share/bottles/bottles/Other/drive_c/Zarvo/"), "record": "C:\\Zarvo\\",
         "prefix": os.path.join(home, ".local/share/bottles/bottles/Other"), "exists": False},
        {"folder": wine_game + "/", "record": "C:\\Games\\Zarvo\\", "prefix": os.path.join(home, ".wine"),
         "exists": True}], f"exit {rc}: {out!r} {err!r}")
    write(os.path.join(wine_game, "carchanger", "cars", "carlist.sav"), b"not a car list")
    rc, out, err = run(["log", "--json"], home, cwd)
    check("log without --game reads the one existing game folder", rc == 1 and json.loads(out) == {"rows": []} and
          "carlist.sav" in err, f"exit {rc}: {out!r} {err!r}")
    shutil.rmtree(os.path.join(wine_game, "carchanger"))  # the test's own damaged log, folders and all
    os.makedirs(os.path.join(home, ".local/share/bottles/bottles/Other/drive_c/Zarvo"))
    rc, out, err = run(["log"], home, cwd)
    check("two existing game folders: status 2 naming both", rc == 2 and wine_game in err and "Other" in err,
          f"exit {rc}: {err!r}")
    os.rmdir(os.path.join(home, ".local/share/bottles/bottles/Other/drive_c/Zarvo"))

    # inspect names the file the package lacks, in text and in JSON.
    rc, out, _ = run(["inspect", pkg], home, cwd)
    check("inspect text names the missing map", rc == 1 and "maps\\b.map" in out and "Racer, by Ann" in out,
          f"exit {rc}: {out!r}")
    rc, out, _ = run(["inspect", "--json", pkg], home, cwd)
    report = json.loads(out) if out else {}
    check("inspect JSON", rc == 1 and report.get("installable") is False and report.get("maps") == ["a.map", "b.map"]
          and report.get("problems") == ["The package lacks maps\\b.map, named in line 5 of setup.ini."],
          f"exit {rc}: {out!r}")
    rc, out, _ = run(["inspect", pkg + "/", "--json"], home, cwd)
    check("a folder with its closing separator", rc == 1 and json.loads(out)["car"] == "Racer", f"exit {rc}")

    # The log of a game folder given relative to the working folder.
    rc, out, _ = run(["log", "--game", os.path.relpath(game, cwd)], home, cwd)
    check("an empty log", rc == 0 and out == "The replacement log is empty.\n", f"exit {rc}: {out!r}")

    # A folder never installed into: the commands that only read, and every dry run, leave the
    # whole tree as it was, folders included (no lock file, no carchanger folder), and write
    # nothing into the working folder either.
    stock = os.path.join(root, "stock")
    write(os.path.join(stock, "models", "fordtco04.4ds"), b"stock model")
    write(os.path.join(stock, "maps", "stock.bmp"), b"stock map")
    untouched = {p: tree(p) for p in (stock, cwd)}
    for args in (["log"], ["log", "--json"], ["verify"], ["verify", "--json"], ["list"], ["list", "--json"],
                 ["install", pkg, "--car", "5", "--dry-run"], ["install", pkg, "--car", "5", "--dry-run", "--json"],
                 ["restore", "--all", "--dry-run"], ["restore", "--car", "5", "--dry-run", "--json"],
                 ["install", pkg, "--car", "0"], ["restore", "--car", "300"]):
        rc, out, err = run([*args[:1], "--game", stock, *args[1:]], home, cwd)
        check(f"{' '.join(args[:1] + args[-2:])} in a folder never installed into: it ran", rc in (0, 1, 2) and
              (out or err), f"exit {rc}: {out!r} {err!r}")
        changed = sorted(set(tree(stock).items()) ^ set(untouched[stock].items()))
        check(f"{' '.join(args[:1] + args[-2:])} in a folder never installed into writes nothing", not changed and
              tree(cwd) == untouched[cwd], changed)
    rc, out, _ = run(["log", "--game", os.path.join(root, "nowhere")], home, cwd)
    check("log of a missing game folder creates it not", rc == 0 and not os.path.exists(os.path.join(root, "nowhere")),
          f"exit {rc}: {out!r}")

    for path, content in before.items():
        now = tree(path)
        check(f"nothing written in {os.path.basename(path)}", now == content,
              f"{sorted(set(now) ^ set(content))}")

finish("cli")
