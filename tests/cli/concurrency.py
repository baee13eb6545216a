#!/usr/bin/env python3
"""Runs that meet in one game folder: six obrinex install processes at once, a wizard that stood
on a page while the command line installed, a lock held by another process, and installations
killed part-way; each time every row is in the log, and restore --all gives every stock file
back and leaves no temporary file.

Usage: tests/cli/concurrency.py [PATH-TO-obrinex] [PATH-TO-obrinex-script]
"""
import fcntl, json, os, signal, subprocess, sys, tempfile, time

from common import check, finish, write, snapshot as files_below

cli = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/obrinex")
driver = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "build/bin/obrinex-script")


def snapshot(root):
    """The game's own files: the log's and the ledger's folder left out."""
    return files_below(root, everything=False)


def temporaries(root):
    return [os.path.join(f, n) for f, _, names in os.walk(root) for n in names if n.startswith("~obx")]


def obrinex(*args, env=None):
    p = subprocess.run([cli, *args], capture_output=True, timeout=120, env=env or os.environ)
    out = p.stdout.decode("utf-8", "replace")
    data = json.loads(out) if "--json" in args and out.startswith("{") else None
    return p.returncode, data, out, p.stderr.decode("utf-8", "replace")


def log_rows(game):
    rc, data, _, err = obrinex("log", "--game", game, "--json")
    return [int(r["id"]) for r in data["rows"]] if data else err


with tempfile.TemporaryDirectory() as root:
    cars = json.loads(subprocess.run([cli, "cars", "--json"], capture_output=True).stdout)["cars"]
    # Six cars whose model names no other of them shares, so that each installation is its own.
    rows, names = [], set()
    for car in cars:
        models = {m.lower() for m in car["models"] if m}
        if car["isCar"] and not models & names and len(rows) < 6:
            rows.append(car["row"])
            names |= models
    stock = os.path.join(root, "stock")
    for name in names:
        write(os.path.join(stock, "models", name), f"stock {name}".encode() * 1000)
    write(os.path.join(stock, "maps", "body.bmp"), b"stock body map")

    pkg = os.path.join(root, "pkg")
    write(os.path.join(pkg, "setup.ini"), b"Racer, Ann, a\r\ncar.4ds\r\nextra.4ds\r\nbody.bmp\r\nseat.bmp\r\n")
    write(os.path.join(pkg, "models", "car.4ds"), os.urandom(300_000))
    write(os.path.join(pkg, "models", "extra.4ds"), os.urandom(100_000))
    write(os.path.join(pkg, "maps", "body.bmp"), b"new body map")
    write(os.path.join(pkg, "maps", "seat.bmp"), b"new seat map")

    def fresh(name):
        game = os.path.join(root, name)
        subprocess.run(["rm", "-rf", game])
        subprocess.run(["cp", "-r", stock, game], check=True)
        return game

    def restored_whole(what, game):
        rc, data, out, err = obrinex("restore", "--game", game, "--all", "--json")
        check(f"{what}: restore --all is done", rc == 0 and data and data["done"], f"exit {rc}: {out} {err}")
        check(f"{what}: every stock file back", snapshot(game) == snapshot(stock),
              sorted(path for path, data in set(snapshot(game).items()) ^ set(snapshot(stock).items()))[:4])
        check(f"{what}: no temporary file left", not temporaries(game), temporaries(game))

    # Six installations started together: each waits its turn, none loses the others' rows.
    for round in range(3):
        game = fresh("game")
        started = [subprocess.Popen([cli, "install", pkg, "--game", game, "--car", str(r), "--json"],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE) for r in rows]
        results = [(p.wait(timeout=120), p.stdout.read(), p.stderr.read()) for p in started]
        check(f"round {round}: every installation exits 0",
              all(rc == 0 and json.loads(out)["done"] for rc, out, _ in results),
              [(rc, err[-200:]) for rc, _, err in results if rc != 0])
        check(f"round {round}: the log holds six rows", sorted(log_rows(game)) == sorted(rows), log_rows(game))
        rc, data, out, _ = obrinex("verify", "--game", game, "--json")
        check(f"round {round}: verify is clean", rc == 0, out)
        restored_whole(f"round {round}", game)

    # A wizard that read the log at its start-up, then the command line records a row, then the
    # wizard's Finish: both rows stay, and both installations restore.
    game = fresh("wizard")
    script = subprocess.Popen([driver], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    script.stdin.write(f"exe {pkg}/Setup.exe\nregistry absent\nstart\nclick Button2\nclick Button5\n"
                       f"type Edit1 {game}/\nselect ComboBox1 {rows[0]}\nget page\n".encode())
    script.stdin.flush()
    script.stdout.readline()  # the page: the wizard stands on "Waehlen" with the log read
    rc, _, out, err = obrinex("install", pkg, "--game", game, "--car", str(rows[1]))
    check("the command line installs while the wizard waits on a page", rc == 0, out + err)
    out, err = script.communicate(b"click Button8\nget page\nget ListView1.Rows\n", timeout=60)
    lines = [json.loads(line) for line in out.decode().splitlines()]
    check("the wizard's Finish is done", lines[-2].get("value") == "Fertig", lines)
    check("the wizard's list shows both rows", sorted(int(r["subitems"][1]) for r in lines[-1]["value"]) ==
          sorted(rows[:2]), lines[-1])
    check("the log holds both rows", sorted(log_rows(game)) == sorted(rows[:2]), log_rows(game))
    restored_whole("wizard and command line", game)

    # A lock held by another process: nothing changes without waiting, and a run that may wait
    # goes on once it is let go.
    game = fresh("locked")
    os.makedirs(os.path.join(game, "carchanger", "obrinex"))
    holder = subprocess.Popen([sys.executable, "-c", f"""
import fcntl, os, sys, time
f = open({os.path.join(game, "carchanger", "obrinex", "lock")!r}, "a+b")
fcntl.flock(f, fcntl.LOCK_EX)
f.write(b"%d\\n" % os.getpid()); f.flush()
print("held", flush=True)
sys.stdin.readline()
"""], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    holder.stdout.readline()
    before = snapshot(game)
    for command in (["install", pkg, "--car", str(rows[0])], ["restore", "--all"]):
        rc, data, out, err = obrinex(*command, "--game", game, "--wait", "0", "--json")
        check(f"{command[0]} --wait 0 on a held lock: status 1, one object, done false",
              rc == 1 and data is not None and data["done"] is False and data["failures"], f"exit {rc}: {out}")
        check(f"{command[0]} --wait 0 names the holder", f"process {holder.pid}" in err, err)
        check(f"{command[0]} --wait 0 changes nothing", snapshot(game) == before)
    # A dry run that cannot have the lock could not tell the shared files: it shows no plan as if
    # nothing were shared, only why it could not look.
    rc, _, out, err = obrinex("install", pkg, "--car", str(rows[0]), "--game", game, "--wait", "0", "--dry-run")
    check("install --dry-run --wait 0 on a held lock: status 1, the holder named, no plan shown",
          rc == 1 and f"process {holder.pid}" in err and "would " not in out, f"exit {rc}: {out!r} {err!r}")
    check("install --dry-run --wait 0 changes nothing", snapshot(game) == before)
    script = subprocess.run([driver], input=f"exe {pkg}/Setup.exe\nregistry absent\nlock-wait 1\nstart\n"
                            f"click Button2\nclick Button5\ntype Edit1 {game}/\nselect ComboBox1 {rows[0]}\n"
                            f"click Button8\nget page\n".encode(), capture_output=True, timeout=60)
    events = [json.loads(line) for line in script.stdout.decode().splitlines()]
    boxes = [e for e in events if e.get("event") == "box"]
    check("the wizard's Finish on a held lock shows one error box",
          len(boxes) == 1 and boxes[0]["kind"] == "error" and "Another installation is running" in boxes[0]["text"]
          and "Nothing was installed" in boxes[0]["text"], boxes)
    check("the wizard's page stays", events[-1].get("value") == "Waehlen", events[-1])
    check("the wizard changed nothing", snapshot(game) == before)
    waiting = subprocess.Popen([cli, "install", pkg, "--game", game, "--car", str(rows[0]), "--wait", "5"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    time.sleep(1)
    holder.communicate(b"\n")
    rc = waiting.wait(timeout=30)
    err = waiting.stderr.read().decode()
    check("install --wait 5 goes on once the lock is let go", rc == 0, err)
    check("it said once that it waits, and for whom", err.count("waiting for") == 1 and str(holder.pid) in err, err)
    restored_whole("after the wait", game)

    # Killed part-way: restore gives every original back and no temporary file stays; a full
    # installation afterwards is done. Each kill is made once the run has left on the disk what
    # marks the point it is meant to hit, and counts only when the run was still under way then
    # (killed, not ended, nothing printed as done) and that mark is still there; a run that
    # ended first is tried again.
    big = os.path.join(root, "big")
    maps = [f"m{i:03}.bmp" for i in range(75)]
    write(os.path.join(big, "setup.ini"),
          ("Big, Ann, a\r\ncar.4ds\r\nextra.4ds\r\n" + "".join(m + "\r\n" for m in maps)).encode())
    write(os.path.join(big, "models", "car.4ds"), os.urandom(20_000_000))
    write(os.path.join(big, "models", "extra.4ds"), os.urandom(5_000_000))
    for m in maps:
        write(os.path.join(big, "maps", m), os.urandom(1_000_000))

    def ledger(game):
        try:
            with open(os.path.join(game, "carchanger", "obrinex", "ledger.txt"), "rb") as f:
                return f.read()
        except OSError:
            return None

    def log_written(game):
        return os.path.exists(os.path.join(game, "carchanger", "cars", "carlist.sav"))

    def closed_unlogged(game):
        """The ledger holds the run's layers with what they wrote, and the log is not yet written."""
        text = ledger(game) or b""
        return b"\nlayer " in text and b" pending " not in text and not log_written(game)

    points = [
        ("while the copies are staged", lambda game: len(temporaries(game)) >= 10 and ledger(game) is None),
        ("once the ledger names the run ahead", lambda game: b" pending " in (ledger(game) or b"")),
        ("after the ledger, before the log", closed_unlogged),
    ]
    for point, landed in points:
        for attempt in range(6):
            game = fresh("killed")
            run = subprocess.Popen([cli, "install", big, "--game", game, "--car", str(rows[0])],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            deadline = time.time() + 120
            while run.poll() is None and not landed(game) and time.time() < deadline:
                time.sleep(0.001)
            run.send_signal(signal.SIGKILL)
            rc = run.wait()
            printed = run.stdout.read()
            if rc == -signal.SIGKILL and landed(game) and b"Installed" not in printed:
                break
        check(f"killed {point}: the kill landed there, the run under way (tried {attempt + 1} times)",
              rc == -signal.SIGKILL and landed(game) and b"Installed" not in printed,
              f"exit {rc}, {len(temporaries(game))} temporaries, ledger {(ledger(game) or b'none')[:80]!r}")
        restored_whole(f"killed {point}", game)
        rc, _, out, err = obrinex("install", big, "--game", game, "--car", str(rows[0]))
        check(f"killed {point}: a full installation afterwards is done", rc == 0, out[-300:] + err)
        restored_whole(f"killed {point}, installed again", game)

    # Stopped between the two renames of a file: its content is in the store only, the game file
    # is absent; restore gives it back, under the name the folder spelled it with (the stock
    # names here are in lower case, the catalogue's crash model is fordTrun.4ds), and an
    # installation afterwards is done.
    for moves in (1, 2, 3):
        game = fresh(f"between-renames-{moves}")
        script = subprocess.run([driver], input=f"exe {pkg}/Setup.exe\nregistry absent\nstart\nclick Button2\n"
                                f"click Button5\ntype Edit1 {game}/\nselect ComboBox1 {rows[0]}\n"
                                f"fault stop-after-move {moves}\nclick Button8\n".encode(), capture_output=True,
                                timeout=60)
        check(f"stopped after {moves} moves: the process ended there", script.returncode == 137, script.returncode)
        absent = sorted(set(snapshot(stock)) - set(snapshot(game)))
        check(f"stopped after {moves} moves: that many game files are absent", len(absent) == moves, absent)
        if moves == 3:
            check("stopped after 3 moves: a file the catalogue spells in another case is among them",
                  any(path.lower() == "models/fordtrun.4ds" for path in absent), absent)
        restored_whole(f"stopped after {moves} moves", game)
        rc, _, out, err = obrinex("install", pkg, "--game", game, "--car", str(rows[0]))
        check(f"stopped after {moves} moves: an installation afterwards is done", rc == 0, out[-300:] + err)
        restored_whole(f"stopped after {moves} moves, installed again", game)

finish("concurrency")
