#!/usr/bin/env python3
"""What obrinex prints says what happened: a failed step is marked where it stands and nothing
is reported as recorded, --json gives one object on every failing path, no message names a file
by the program's drive-letter view of it, and progress is drawn on a terminal only.

Usage: tests/cli/output.py [PATH-TO-obrinex]
"""
import fcntl, json, os, pty, re, select, subprocess, sys, tempfile

from common import check, finish, write

cli = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/obrinex")
DRIVE_PATH = re.compile(r"\b[A-Za-z]:\\")


seen = []  # every output of an error path, for the drive-letter check at the end


def obrinex(*args):
    p = subprocess.run([cli, *args], capture_output=True, timeout=120, env={**os.environ, "HOME": home})
    out, err = p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")
    if p.returncode != 0:
        seen.append((" ".join(args), out + err))
    data = None
    if "--json" in args:
        try:
            data = json.loads(out)
        except ValueError:
            data = None
    return p.returncode, data, out, err


with tempfile.TemporaryDirectory() as root:
    home = os.path.join(root, "home")
    os.makedirs(home)
    pkg, game = os.path.join(root, "pkg"), os.path.join(root, "game")
    write(os.path.join(pkg, "setup.ini"), b"Racer, Ann, a\r\ncar.4ds\r\n\r\nbody.bmp\r\nseat.bmp\r\n")
    write(os.path.join(pkg, "models", "car.4ds"), b"new model")
    write(os.path.join(pkg, "maps", "body.bmp"), b"new body")
    write(os.path.join(game, "models", "fordtco04.4ds"), b"stock model")

    # A package that lacks one map: that step is marked failed in its place, the rest is done,
    # no row is reported as recorded, and the last line sums it up.
    rc, _, out, err = obrinex("install", pkg, "--game", game, "--car", "5")
    lines = out.splitlines()
    check("a missing map: exit 1", rc == 1, f"exit {rc}")
    check("a missing map: the copied model is marked done",
          any(l.startswith("done") and "package/models/car.4ds -> models/fordtco04.4ds" in l for l in lines), lines)
    check("a missing map: its step is marked failed with the reason",
          any(l.startswith("failed") and "package/maps/seat.bmp -> maps/seat.bmp" in l and
              l.endswith("The system cannot find the file specified") for l in lines), lines)
    check("a missing map: no line says a row was recorded", not any(l.startswith("recorded") for l in lines), lines)
    check("a missing map: the row is named as not recorded",
          any(l.startswith("not recorded: row 5: Racer") for l in lines), lines)
    check("a missing map: the last line says it was not installed", lines and lines[-1].startswith("Not installed"),
          lines[-1:])
    check("a missing map: the log stays empty", not os.path.exists(os.path.join(game, "carchanger", "cars",
                                                                                  "carlist.sav")))
    check("a missing map: standard error names the file", "package/maps/seat.bmp" in err, err)

    write(os.path.join(pkg, "maps", "seat.bmp"), b"new seat")
    rc, _, out, _ = obrinex("install", pkg, "--game", game, "--car", "5")
    lines = out.splitlines()
    check("a whole installation: every step done",
          rc == 0 and all(l.startswith(("done", "recorded", "Installed")) for l in lines), lines)
    check("a whole installation: the row recorded, the last line says so",
          "recorded row 5: Racer in place of Bolt Ace Coupe (rot)" in lines and lines[-1].startswith("Installed"),
          lines)
    rc, _, out, _ = obrinex("install", pkg, "--game", game, "--car", "5", "--quiet")
    check("--quiet leaves out the step lines", rc == 0 and not any(l.startswith("done") for l in out.splitlines()),
          out)

    # One JSON object on every failing path past the options.
    cases = [
        ("install into a missing game folder", ["install", pkg, "--game", os.path.join(root, "none"), "--car", "5"], 1),
        ("install of a header row", ["install", pkg, "--game", game, "--car", "0"], 2),
        ("install of a folder without setup.ini", ["install", home, "--game", game, "--car", "5"], 1),
        ("restore of a row the ledger lacks", ["restore", "--game", game, "--car", "9"], 2),
    ]
    for name, args, status in cases:
        rc, data, out, _ = obrinex(*args, "--json")
        check(f"{name}: status {status} and one JSON object with done false",
              rc == status and isinstance(data, dict) and data.get("done") is False and data.get("failures"),
              f"exit {rc}: {out!r}")

    # A restore that leaves a file changed by hand alone: marked, status 1; the dry run first says
    # it would take the row out of the log, since the log holds it.
    rc, _, out, _ = obrinex("restore", "--game", game, "--car", "5", "--dry-run")
    check("restore dry run: would take the row out of the log", "would take row 5 out of the log" in out, out)
    write(os.path.join(game, "models", "fordtco04.4ds"), b"changed by hand")
    rc, data, out, err = obrinex("restore", "--game", game, "--car", "5", "--json")
    check("restore with a file changed by hand: status 1, the file refused",
          rc == 1 and data and [r["path"] for r in data["refused"]] == ["models/fordtco04.4ds"], f"exit {rc}: {out}")
    check("restore with a file changed by hand: left alone, said so", "left alone: models/fordtco04.4ds" in err, err)
    rc, _, out, _ = obrinex("restore", "--game", game, "--car", "5")
    check("restore text: not whole, said in the last line", rc == 1 and out.splitlines()[-1].startswith("Not restored"),
          out)

    # Damaged files and a held lock: every message names files as the player knows them.
    write(os.path.join(game, "carchanger", "obrinex", "ledger.txt"), b"not a ledger\r\n")
    obrinex("restore", "--game", game, "--all")
    for command in ("verify", "list"):
        rc, data, out, _ = obrinex(command, "--game", game, "--json")
        check(f"{command} --json of a damaged ledger: status 1, one object with the reason",
              rc == 1 and isinstance(data, dict) and data.get("error"), f"exit {rc}: {out!r}")
    broken = os.path.join(root, "broken")
    write(os.path.join(broken, "setup.ini"), b"Racer, Ann, a\r\ncar.4ds\r\n\r\n..\\..\\x.bmp\r\n")
    obrinex("inspect", broken)
    obrinex("install", broken, "--game", game, "--car", "5", "--json")
    lock = os.path.join(game, "carchanger", "obrinex", "lock")
    with open(lock, "a+b") as held:
        fcntl.flock(held, fcntl.LOCK_EX)
        obrinex("install", pkg, "--game", game, "--car", "6", "--wait", "0")
    for command, text in seen:
        check(f"no drive-letter path in the output of {command}", not DRIVE_PATH.search(text), text)
    check("the error paths above were reached", len(seen) >= 10, len(seen))

    # Progress: drawn more than once on a terminal, never on a pipe or with --quiet.
    big = os.path.join(root, "big")
    maps = [f"m{i:02}.bmp" for i in range(40)]
    write(os.path.join(big, "setup.ini"), ("Big, Ann, a\r\ncar.4ds\r\n\r\n" + "".join(m + "\r\n" for m in maps)).encode())
    write(os.path.join(big, "models", "car.4ds"), os.urandom(30_000_000))
    for m in maps:
        write(os.path.join(big, "maps", m), os.urandom(1_000_000))

    def on_terminal(*args):
        """Standard error of obrinex on a pseudo-terminal, standard output on a pipe."""
        leader, follower = pty.openpty()
        p = subprocess.Popen([cli, *args], stdout=subprocess.PIPE, stderr=follower, env={**os.environ, "HOME": home})
        os.close(follower)
        shown = b""
        while True:
            ready, _, _ = select.select([leader], [], [], 0.1)
            if ready:
                try:
                    chunk = os.read(leader, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                shown += chunk
            elif p.poll() is not None:
                break
        p.wait()
        os.close(leader)
        return p.returncode, shown.decode("utf-8", "replace")

    for name in ("progress", "quiet"):
        target = os.path.join(root, f"game-{name}")
        os.makedirs(os.path.join(target, "models"))
        # Stock maps, which restore puts back below.
        for m in maps:
            write(os.path.join(target, "maps", m), m.encode() * 20_000)
        extra = ["--quiet"] if name == "quiet" else []
        rc, shown = on_terminal("install", big, "--game", target, "--car", "5", *extra)
        draws = re.findall(r"\r\x1b\[K(\d+)/(\d+) files, [\d.]+ of [\d.]+ MB", shown)
        if name == "progress":
            check("progress on a terminal: drawn more than once, counting the files",
                  rc == 0 and len(draws) >= 2 and draws[-1][1] == str(len(maps) + 2), f"exit {rc}: {shown[-300:]!r}")
            check("progress on a terminal: cleared at the end", shown.endswith("\r\x1b[K"), repr(shown[-40:]))
        else:
            check("--quiet on a terminal: no progress", rc == 0 and not draws and "\x1b[K" not in shown, repr(shown))
    # A tar.gz is unpacked whole before its copies: that phase has a progress line of its own,
    # which the copies' line then replaces. Its first state is always drawn; how many more are
    # depends on how fast the machine unpacks.
    packed = os.path.join(root, "big.tar.gz")
    subprocess.run(["tar", "czf", packed, "-C", os.path.dirname(big), os.path.basename(big)], check=True)
    target = os.path.join(root, "game-unpacking")
    os.makedirs(os.path.join(target, "models"))
    rc, shown = on_terminal("install", packed, "--game", target, "--car", "5")
    unpacking = re.findall(r"\r\x1b\[Kunpacking the archive: ([\d.]+) of ([\d.]+) MB", shown)
    copies = shown.find("files, ")
    check("progress while a tar.gz is unpacked, in MB of the archive, before the copies' progress",
          rc == 0 and len(unpacking) >= 1 and float(unpacking[-1][0]) <= float(unpacking[-1][1]) and
          unpacking[-1][1] == f"{os.path.getsize(packed) / 1048576:.1f}" and
          0 <= shown.rfind("unpacking the archive") < copies and shown.endswith("\r\x1b[K"),
          f"exit {rc}: {shown[:300]!r} ... {shown[-200:]!r}")
    for name in ("pipe", "json"):
        target = os.path.join(root, f"game-{name}")
        os.makedirs(os.path.join(target, "models"))
        for m in maps:
            write(os.path.join(target, "maps", m), m.encode() * 20_000)
        rc, _, _, err = obrinex("install", big, "--game", target, "--car", "5")
        if name == "pipe":
            check("standard error a pipe: no progress", rc == 0 and "\x1b[K" not in err and "\r" not in err,
                  repr(err))

    # restore draws the same progress: every file put back or removed counted, the stock maps'
    # bytes among them; nothing with --quiet or --json, or on a pipe.
    for name, extra in (("progress", []), ("quiet", ["--quiet"]), ("json", ["--json"]), ("pipe", [])):
        target = os.path.join(root, f"game-{name}")
        if name == "pipe":
            rc, _, _, shown = obrinex("restore", "--game", target, "--all")
        else:
            rc, shown = on_terminal("restore", "--game", target, "--all", *extra)
        draws = re.findall(r"\r\x1b\[K(\d+)/(\d+) files, ([\d.]+) of ([\d.]+) MB", shown)
        if name == "progress":
            check("restore progress on a terminal: drawn more than once, counting every file and the maps' bytes",
                  rc == 0 and len(draws) >= 2 and draws[-1][:2] == (str(len(maps) + 2),) * 2 and
                  draws[-1][2] == draws[-1][3] and float(draws[-1][3]) > 0, f"exit {rc}: {shown[-300:]!r}")
            check("restore progress on a terminal: cleared at the end", shown.endswith("\r\x1b[K"), repr(shown[-40:]))
        else:
            check(f"restore {name}: no progress", rc == 0 and not draws and "\x1b[K" not in shown and "\r" not in shown,
                  repr(shown))
        check(f"restore {name}: the stock maps back", all(
            open(os.path.join(target, "maps", m), "rb").read() == m.encode() * 20_000 for m in maps))

finish("output")
