#!/usr/bin/env python3
"""The stock cars dialog of the wizard against obrinex restore: for a table of installations,
files changed or removed since, rows marked and answers given, the dialog (Form4 through the
script driver) and `obrinex restore` of the same rows with the same answer (--force for Yes) on
a twin of the game folder leave the same bytes, log and ledger included (the ledger's times
aside). The dialog's rows agree with `obrinex list`, and the list and the main window's log show
the folder as it is afterwards.

Usage: tests/cli/stock_cars.py [PATH-TO-obrinex] [PATH-TO-obrinex-script]
"""
import datetime, json, os, shutil, subprocess, sys, tempfile, time

from common import check, finish, snapshot

cli = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/obrinex")
driver = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "build/bin/obrinex-script")
repository = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# The dialog shows the ledger's times in local time: a zone apart from UTC shows that it does.
ZONE = "CET-1CEST,M3.5.0,M10.5.0/3"
os.environ["TZ"] = ZONE
time.tzset()


def obrinex(*args):
    p = subprocess.run([cli, *args], capture_output=True, timeout=60)
    out = p.stdout.decode("utf-8", "replace")
    return p.returncode, (json.loads(out) if "--json" in args and out.startswith("{") else None), out


def dialog(game, lines, environment=()):
    """The wizard opened on the page "Waehlen" for GAME, the stock cars dialog opened, then LINES;
    every line of its output as an object."""
    script = [f"exe {demo}/Setup.exe", "registry absent", *environment, "start", "click Button2", "click Button5",
              f"type Edit1 {game}/", "click Button22", "get Form4.ListView1.Rows", *lines,
              "get Form4.ListView1.Rows", "get ListView1.Rows"]
    p = subprocess.run([driver], input=("\n".join(script) + "\n").encode(), capture_output=True, timeout=60)
    return [json.loads(line) for line in p.stdout.decode().splitlines()]


def local(ledger_time):
    moment = datetime.datetime.strptime(ledger_time, "%Y-%m-%dT%H:%M:%SZ").replace(tzinfo=datetime.timezone.utc)
    return time.strftime("%Y-%m-%d %H:%M", time.localtime(moment.timestamp()))


def rows_of_list(game):
    """What the dialog should list, from `obrinex list`: for each row, the latest installation
    that covers it, and that installation's time in local time."""
    rc, data, out = obrinex("list", "--game", game, "--json")
    check("obrinex list reads the twin", rc == 0 and data, out)
    rows = {}
    for installation in (data or {}).get("installations", []):
        for row in installation["rows"]:
            rows[row] = (installation["car"], local(installation["time"]) if installation["time"] else "")
    return rows


def gets(out, name):
    return [o["value"] for o in out if o.get("get") == name]


def twin_folders(root, name, installations, afterwards):
    folders = []
    for side in ("dialog", "command line"):
        game = os.path.join(root, name, side.replace(" ", "-"))
        shutil.copytree(os.path.join(repository, "examples", "game"), game)
        for args in installations:
            rc, _, out = obrinex("install", demo, "--game", game, "--quiet", *args)
            check(f"{name}: obrinex install {' '.join(args)}", rc == 0, out)
        afterwards(game)
        folders.append(game)
    return folders


def change(path, data=b"changed by hand"):
    def afterwards(game):
        with open(os.path.join(game, path), "wb") as f:
            f.write(data)
    return afterwards


def remove(path):
    return lambda game: os.remove(os.path.join(game, path))


def nothing(game):
    pass


with tempfile.TemporaryDirectory() as root:
    demo = os.path.join(root, "package")
    shutil.copytree(os.path.join(repository, "examples", "package"), demo)

    # name, installations, what happens to the folder since, the rows marked (None: all, with
    # Button2), the answer to the box about changed files (None: no box expected), restore's options
    cases = [
        ("one row", [["--car", "5"]], nothing, [5], None, ["--car", "5"]),
        ("one of two rows that share files", [["--car", "4", "--car", "5", "--sounds"]], nothing, [4], None,
         ["--car", "4"]),
        ("two of three rows, two installations", [["--car", "4", "--car", "5"], ["--car", "7", "--colour",
                                                                                  "roadster_body_red.bmp"]],
         nothing, [4, 7], None, ["--car", "4", "--car", "7"]),
        ("all after two installations over one row", [["--car", "5", "--sounds"], ["--car", "5", "--vehicles"]],
         nothing, None, None, ["--all"]),
        ("a changed file, No", [["--car", "5"]], change("models/fordtco04.4ds"), [5], "no", ["--car", "5"]),
        ("a changed file, Yes", [["--car", "5"]], change("models/fordtco04.4ds"), [5], "yes",
         ["--car", "5", "--force"]),
        ("a changed file of another row, all, No", [["--car", "4", "--car", "5"]], change("models/fordtco03.4ds"),
         None, "no", ["--all"]),
        ("a removed file, all", [["--car", "5", "--sounds"]], remove("maps/roadster_body.bmp"), None, None,
         ["--all"]),
    ]
    for name, installations, afterwards, marked, answer, options in cases:
        game, twin = twin_folders(root, name, installations, afterwards)
        before = snapshot(game, blank_times=True)
        expected_rows = rows_of_list(game)
        held = sorted(expected_rows)
        lines = [] if answer is None else [f"answer {answer}"]
        if marked is None:
            lines.append("click Form4.Button2")
        else:
            lines += [f"toggle Form4.ListView1 {held.index(row)}" for row in marked] + ["click Form4.Button1"]
        out = dialog(game, lines)
        listed = gets(out, "Form4.ListView1.Rows")
        check(f"{name}: the dialog lists every row the ledger holds, each with its car and its time",
              listed and [(r["subitems"][0], r["subitems"][1]) for r in listed[0]] ==
              [expected_rows[row] for row in held], f"{listed[:1]} {expected_rows}")
        boxes = [o for o in out if o.get("event") == "box"]
        refused = [o for o in out if o.get("event") == "refused"]
        kinds = ([] if answer is None else ["warning"]) + ["ok"]
        check(f"{name}: the boxes, and no action refused", [b["kind"] for b in boxes] == kinds and not refused,
              f"{boxes} {refused}")
        check(f"{name}: the premise, a restore that changes the folder", snapshot(game, blank_times=True) != before)

        rc, data, out_cli = obrinex("restore", "--game", twin, "--json", *options)
        check(f"{name}: obrinex restore {' '.join(options)} ran", data is not None and rc in (0, 1), out_cli)
        ours, theirs = snapshot(game, blank_times=True), snapshot(twin, blank_times=True)
        check(f"{name}: the dialog and obrinex restore leave the same bytes", ours == theirs,
              f"{sorted(k for k in set(ours) | set(theirs) if ours.get(k) != theirs.get(k))}")
        if data and boxes:
            text = boxes[-1]["text"]
            check(f"{name}: the box counts what restore did",
                  f"Zurückgeholte Dateien: {sum(s['action'] == 'restore' for s in data['plan'])}," in text and
                  f"entfernte Dateien: {sum(s['action'] == 'remove' for s in data['plan'])}." in text and
                  all(r["path"].replace("/", "\\") in text for r in data["refused"]), text)

        # Afterwards the list is the ledger as it is now, and the main window's log the log.
        after_rows = rows_of_list(game)
        check(f"{name}: the list shows the ledger as read again",
              [(r["subitems"][0], r["subitems"][1]) for r in listed[-1]] ==
              [after_rows[row] for row in sorted(after_rows)], f"{listed[-1]} {after_rows}")
        rc, log, _ = obrinex("log", "--game", game, "--json")
        shown = gets(out, "ListView1.Rows")
        check(f"{name}: the main window's list shows the log as read again", shown and log and
              [(r["caption"], r["subitems"]) for r in shown[-1]] ==
              [(r["car"], [r["replaced"], r["id"]]) for r in log["rows"]], f"{shown} {log}")

    # Another run changes the ledger while the dialog is open. "Put back all" puts back the rows
    # the player sees, not one that was recorded meanwhile; a marked row that another run put
    # back meanwhile is named, nothing is written, and the list shows the ledger as it is now.
    game = os.path.join(root, "meanwhile")
    shutil.copytree(os.path.join(repository, "examples", "game"), game)
    obrinex("install", demo, "--game", game, "--quiet", "--car", "5")
    session = subprocess.Popen([driver], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    # The lines go to the driver at once; the last one must print a line, which is read back.
    def send(*lines):
        session.stdin.write(("\n".join(lines) + "\n").encode())
        session.stdin.flush()
        return json.loads(session.stdout.readline())

    first = send(f"exe {demo}/Setup.exe", "registry absent", "start", "click Button2", "click Button5",
                 f"type Edit1 {game}/", "click Button22", "get Form4.ListView1.Rows")["value"]
    obrinex("install", demo, "--game", game, "--quiet", "--car", "1")
    send("click Form4.Button2")
    after = send("get Form4.ListView1.Rows")["value"]
    check("put back all while another run recorded a row: only the row shown is put back, the new one listed",
          [r["caption"] for r in first] == ["Bolt Ace Coupe (rot)"] and
          [r["caption"] for r in after] == ["Bolt Ace Coupe (blau)"] and sorted(rows_of_list(game)) == [1],
          f"{first} {after}")
    obrinex("install", demo, "--game", game, "--quiet", "--car", "7")
    marked = send("toggle Form4.ListView1 0", "get Form4.ListView1.Selected")["value"]
    obrinex("restore", "--game", game, "--quiet", "--car", "1")
    before = snapshot(game)
    box = send("click Form4.Button1")
    after = send("get Form4.ListView1.Rows")["value"]
    check("a marked row put back meanwhile by another run: named in the error box, nothing written",
          marked == [0] and box.get("kind") == "error" and
          "row 1 any more. Nothing was restored" in box.get("text", "") and snapshot(game) == before, f"{box}")
    check("and the list shows the ledger as it is now",
          [r["caption"] for r in after] == ["Bolt Ace Forder (dunkelblau)"], f"{after}")
    session.stdin.close()
    session.wait(timeout=60)

    # A run that holds the game folder: the dialog still lists the rows, and putting back waits as
    # Finish does, then says that another run holds the folder; nothing is written.
    holder = subprocess.Popen([sys.executable, "-c", f"""
import fcntl, os, sys
f = open({os.path.join(game, "carchanger", "obrinex", "lock")!r}, "a+b")
fcntl.flock(f, fcntl.LOCK_EX)
f.truncate(0); f.write(b"%d\\n" % os.getpid()); f.flush()
print("held", flush=True)
sys.stdin.readline()
"""], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    holder.stdout.readline()
    before = snapshot(game)
    started = time.monotonic()
    out = dialog(game, ["click Form4.Button2"], ["lock-wait 1"])
    waited = time.monotonic() - started
    holder.stdin.close()
    holder.wait(timeout=30)
    boxes = [o for o in out if o.get("event") == "box"]
    check("a held game folder: the rows listed all the same", gets(out, "Form4.ListView1.Rows")[:1] ==
          [[{"caption": "Bolt Ace Forder (dunkelblau)", "subitems": list(rows_of_list(game)[7]) + [
              "alle wie von Obrinex geschrieben"], "imageIndex": 0}]], f"{out}")
    check("a held game folder: one error box naming the holder, after the wait, nothing written",
          [b["kind"] for b in boxes] == ["error"] and
          boxes[0]["text"] == f"Another installation is running in this game folder (process {holder.pid}). "
                              "Nothing was restored." and waited >= 2 and snapshot(game) == before,
          f"{boxes} after {waited:.1f}s")

finish("stock cars")
