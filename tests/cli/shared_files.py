#!/usr/bin/env python3
"""obrinex install and the files that another installed car uses: the Roadster over row 5, then
the Manta over row 12 with a map of the same name and other bytes, named before anything is
written (dry run, run, --no-shared, from a folder and from a ZIP alike); and the cases where
nothing is shared: the same bytes, a row the run replaces itself, a restored row, a map the
row's car no longer lists; a model that two rows share is named with both.

With the driver: the wizard's box answered No leaves the folder byte for byte, answered Yes
gives the folder that obrinex install gives for the same choices.

Usage: tests/cli/shared_files.py [PATH-TO-obrinex] [PATH-TO-obrinex-script]
"""
import json, os, shutil, subprocess, sys, tempfile, zipfile

from common import check, finish, write, tree, snapshot

cli = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/obrinex")
driver = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "build/bin/obrinex-script")


def wizard(pkg, row, answer):
    """The wizard over the game folder: the package's car over `row`, Finish, the box answered."""
    script = "\n".join([f"exe {pkg}/Setup.exe", "start", "click Button2", "click Button5", f"type Edit1 {game}/",
                        f"select ComboBox1 {row}", f"answer {answer}", "click Button8", "get page"]) + "\n"
    p = subprocess.run([driver], input=script.encode(), capture_output=True, timeout=60)
    return [json.loads(line) for line in p.stdout.decode().splitlines() if line.startswith("{")]


def obrinex(*args):
    p = subprocess.run([cli, *args], capture_output=True, timeout=60, env={**os.environ, "HOME": root})
    out = p.stdout.decode("utf-8", "replace")
    data = json.loads(out) if "--json" in args and out.startswith("{") else None
    return p.returncode, data, out, p.stderr.decode("utf-8", "replace")


def install(pkg, *args):
    rc, data, out, err = obrinex("install", pkg, "--game", game, "--json", *args)
    check(f"install {os.path.basename(pkg)} {args}", rc == 0 and data and data["done"], f"exit {rc}: {out} {err}")
    return data


def package(name, maps, body=None):
    """A package whose maps hold their name and the package's; `body` gives roadster_body.bmp
    other bytes."""
    pkg = os.path.join(root, name.replace(" ", "_"))
    shutil.rmtree(pkg, ignore_errors=True)
    write(os.path.join(pkg, "setup.ini"),
          ("%s, Ann, a\r\ncar.4ds\r\nextra.4ds\r\n" % name + "".join(m + "\r\n" for m in maps)).encode())
    write(os.path.join(pkg, "models", "car.4ds"), f"model of {name}".encode())
    write(os.path.join(pkg, "models", "extra.4ds"), f"extra of {name}".encode())
    for m in maps:
        data = body if m == "roadster_body.bmp" and body is not None else f"{m} of {name}".encode()
        write(os.path.join(pkg, "maps", m), data)
    return pkg


def fresh_game():
    shutil.rmtree(game, ignore_errors=True)
    for name in ("models/fordtco04.4ds", "models/fordTrun.4ds", "maps/stock.bmp"):
        write(os.path.join(game, name), f"stock {name}".encode())


def shared_of(pkg, *args):
    rc, data, out, err = obrinex("install", pkg, "--game", game, "--dry-run", "--json", *args)
    check(f"dry run of {os.path.basename(pkg)} {args}", rc == 0 and data is not None, f"exit {rc}: {out} {err}")
    return [(e["path"], e["row"], e["car"]) for e in (data or {}).get("shared", [])]


with tempfile.TemporaryDirectory() as root:
    game = os.path.join(root, "game")
    roadster = package("Bolt Roadster Deluxe", ["roadster_body.bmp", "roadster_wheel.bmp"])
    manta = package("Manta Special", ["roadster_body.bmp", "manta.bmp"], body=b"the Manta's paint")

    # The case: the Roadster over row 5, then the Manta over row 12.
    fresh_game()
    install(roadster, "--car", "5")
    before = tree(game)
    rc, data, out, err = obrinex("install", manta, "--game", game, "--car", "12", "--dry-run", "--json")
    check("dry run: the shared map with its row, car and installation",
          rc == 0 and data and data["shared"] == [{"path": "maps/roadster_body.bmp", "row": 5,
                                                    "car": "Bolt Roadster Deluxe", "installation": 1}],
          f"exit {rc}: {out} {err}")
    rc, _, out, err = obrinex("install", manta, "--game", game, "--car", "12", "--dry-run")
    lines = out.splitlines()
    check("dry run text: one shares line before the step lines",
          rc == 0 and lines and lines[0] == "shares maps/roadster_body.bmp with row 5 (Bolt Roadster Deluxe)"
          and all(not l.startswith("shares") for l in lines[1:]) and lines[1].startswith("would "), out + err)
    rc, data, out, err = obrinex("install", manta, "--game", game, "--car", "12", "--dry-run", "--no-shared",
                                 "--json")
    check("--no-shared with a dry run only reports", rc == 0 and data and len(data["shared"]) == 1, f"exit {rc}")
    check("the dry runs wrote nothing", tree(game) == before, "the game folder changed")

    for extra in ((), ("--json",)):
        rc, data, out, err = obrinex("install", manta, "--game", game, "--car", "12", "--no-shared", *extra)
        check(f"--no-shared {extra}: status 1, the file named",
              rc == 1 and "maps/roadster_body.bmp" in (out if not extra else json.dumps(data["failures"]))
              and "maps/roadster_body.bmp" in err, f"exit {rc}: {out} {err}")
        if extra:
            check("--no-shared --json: done false, the shared file listed",
                  data["done"] is False and data["shared"][0]["path"] == "maps/roadster_body.bmp", f"{data}")
        else:
            check("--no-shared text: the shares line first", out.startswith("shares maps/roadster_body.bmp"), out)
        check(f"--no-shared {extra}: the folder byte for byte", tree(game) == before, "the game folder changed")

    # From a ZIP, the same shared files as from the folder.
    archive = os.path.join(root, "manta.zip")
    with zipfile.ZipFile(archive, "w") as z:
        for folder, _, files in os.walk(manta):
            for name in files:
                path = os.path.join(folder, name)
                z.write(path, os.path.relpath(path, manta))
    check("from a ZIP: the same shared files",
          shared_of(archive, "--car", "12") == [("maps/roadster_body.bmp", 5, "Bolt Roadster Deluxe")],
          f"{shared_of(archive, '--car', '12')}")

    data = install(manta, "--car", "12")
    check("the run goes ahead and names what it shares",
          data and [e["path"] for e in data["shared"]] == ["maps/roadster_body.bmp"], f"{data}")
    with open(os.path.join(game, "maps", "roadster_body.bmp"), "rb") as f:
        check("the Manta's map is installed", f.read() == b"the Manta's paint", "")
    # After the fact, list names the car that holds the file now.
    rc, data, out, _ = obrinex("list", "--game", game, "--json")
    check("list --json: the overwritten map with the car that holds it and other bytes",
          rc == 0 and {"path": "maps/roadster_body.bmp", "by": 2, "car": "Manta Special", "sameBytes": False}
          in data["installations"][0]["overwritten"], f"{data}")
    rc, _, out, _ = obrinex("list", "--game", game)
    check("list: the map named with the Manta", "now Manta Special's: maps/roadster_body.bmp\n" in out and
          "1 overwritten by a later installation" in out.splitlines()[0], out)

    # Nothing is shared where the bytes stay the same.
    fresh_game()
    install(roadster, "--car", "5")
    same = package("Manta Same", ["roadster_body.bmp"], body=b"roadster_body.bmp of Bolt Roadster Deluxe")
    check("the same bytes: nothing shared", shared_of(same, "--car", "12") == [], "")
    rc, _, _, _ = obrinex("install", same, "--game", game, "--car", "12", "--no-shared")
    check("the same bytes: --no-shared installs", rc == 0, f"exit {rc}")
    rc, data, out, _ = obrinex("list", "--game", game, "--json")
    check("list --json: the map written again with the same bytes",
          rc == 0 and data["installations"][0]["overwritten"] ==
          [{"path": "maps/roadster_body.bmp", "by": 2, "car": "Manta Same", "sameBytes": True}], f"{data}")
    rc, _, out, _ = obrinex("list", "--game", game)
    check("list: the same bytes are not reported as overwritten", out.splitlines()[0].endswith("all intact")
          and "now " not in out, out)
    rc, _, out, _ = obrinex("restore", "--game", game, "--car", "12")
    check("row 12 restored", rc == 0, out)
    # ... where the only row is one the run replaces.
    check("the run's own row: nothing shared", shared_of(manta, "--car", "5") == [], "")
    check("the run's own row among others: nothing shared", shared_of(manta, "--car", "5", "--car", "12") == [], "")
    # ... where the row was restored.
    rc, _, out, _ = obrinex("restore", "--game", game, "--car", "5")
    check("row 5 restored", rc == 0, out)
    check("a restored row: nothing shared", shared_of(manta, "--car", "12") == [], "")
    # ... where the row's car no longer lists the map.
    fresh_game()
    install(roadster, "--car", "5")
    install(package("Other Car", ["other.bmp"]), "--car", "5")
    check("the premise: the Roadster's map is still the ledger's for row 5",
          shared_of(manta, "--car", "5") == [] and "roadster_body.bmp" in open(
              os.path.join(game, "carchanger", "obrinex", "ledger.txt"), encoding="cp1252").read(), "")
    check("a map the row's car no longer lists: nothing shared", shared_of(manta, "--car", "12") == [], "")

    # A model two rows share: fordTrun.4ds of rows 5 and 20, both named, in step order then by row.
    fresh_game()
    install(roadster, "--car", "5", "--car", "20")
    found = shared_of(manta, "--car", "3")
    check("fordTrun.4ds shared by rows 5 and 20", found == [
        ("models/fordTrun.4ds", 5, "Bolt Roadster Deluxe"), ("models/fordTrun.4ds", 20, "Bolt Roadster Deluxe"),
        ("maps/roadster_body.bmp", 5, "Bolt Roadster Deluxe"), ("maps/roadster_body.bmp", 20, "Bolt Roadster Deluxe"),
    ], f"{found}")
    rc, _, out, _ = obrinex("install", manta, "--game", game, "--car", "3", "--dry-run")
    check("text: one line for the model, both rows on it",
          "shares models/fordTrun.4ds with row 5 (Bolt Roadster Deluxe), row 20 (Bolt Roadster Deluxe)\n" in out, out)

    # The wizard asks the same: No writes nothing, Yes gives the command line's folder.
    fresh_game()
    install(roadster, "--car", "5")
    before = tree(game)
    events = wizard(manta, 12, "no")
    boxes = [e for e in events if e.get("event") == "box"]
    check("the wizard's box names the car and its file",
          len(boxes) == 1 and boxes[0]["kind"] == "warning" and "Bolt Roadster Deluxe" in boxes[0]["text"]
          and "maps\\roadster_body.bmp" in boxes[0]["text"], f"{events}")
    check("No: the wizard stays on its page", {"get": "page", "value": "Waehlen"} in events, f"{events}")
    check("No: the folder byte for byte", tree(game) == before, "the game folder changed")
    events = wizard(manta, 12, "yes")
    check("Yes: the wizard installs", {"get": "page", "value": "Fertig"} in events, f"{events}")
    by_wizard = snapshot(game, blank_times=True)
    fresh_game()
    install(roadster, "--car", "5")
    install(manta, "--car", "12")
    by_cli = snapshot(game, blank_times=True)
    check("Yes: the folder of obrinex install, byte for byte", by_wizard == by_cli,
          f"{sorted(k for k in set(by_wizard) | set(by_cli) if by_wizard.get(k) != by_cli.get(k))}")

finish("shared files")
