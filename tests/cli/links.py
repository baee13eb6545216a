#!/usr/bin/env python3
"""Links are never followed where a run writes, nor out of a package: a lock file, or a folder
of the ledger or the log, that is a link makes install, restore and the wizard's Finish refuse,
saying why, with the file it names as it was and nothing written; a package file that a link
leads outside the package is named as a problem and never copied, while a link that stays
inside the package is read like its file.

Usage: tests/cli/links.py [PATH-TO-obrinex] [PATH-TO-obrinex-script]
"""
import json, os, shutil, subprocess, sys, tempfile

from common import check, finish, write, tree

cli = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/obrinex")
driver = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "build/bin/obrinex-script")


def obrinex(*args):
    p = subprocess.run([cli, *args], capture_output=True, timeout=60, env={**os.environ, "HOME": root})
    out = p.stdout.decode("utf-8", "replace")
    data = json.loads(out) if "--json" in args and out.startswith("{") else None
    return p.returncode, data, out, p.stderr.decode("utf-8", "replace")


def wizard(pkg, game, *finish):
    """The wizard's Finish over row 5; `finish`: the clicks that end it (Button8 by default)."""
    script = [f"exe {pkg}/Setup.exe", "start", "click Button2", "click Button5", f"type Edit1 {game}/",
              "select ComboBox1 5", *(finish or ["click Button8"]), "get page"]
    p = subprocess.run([driver], input=("\n".join(script) + "\n").encode(), capture_output=True, timeout=60)
    return [json.loads(line) for line in p.stdout.decode().splitlines()]


with tempfile.TemporaryDirectory() as root:
    pkg = os.path.join(root, "pkg")
    write(os.path.join(pkg, "setup.ini"), b"Racer, Ann, a\r\ncar.4ds\r\n\r\nbody.bmp\r\n")
    write(os.path.join(pkg, "models", "car.4ds"), b"the racer's model")
    write(os.path.join(pkg, "maps", "body.bmp"), b"the racer's body map")
    precious = os.path.join(root, "precious.txt")
    elsewhere = os.path.join(root, "elsewhere")

    def fresh_game():
        game = os.path.join(root, "game")
        shutil.rmtree(game, ignore_errors=True)
        write(os.path.join(game, "models", "fordtco04.4ds"), b"stock model")
        write(precious, b"the player's own file")
        shutil.rmtree(elsewhere, ignore_errors=True)
        os.makedirs(elsewhere)
        return game

    # A link where a run writes its own files: the lock, the ledger's folder, its store, the
    # log's folder, the folder above them all. Each run refuses, naming the path and why.
    linked = [
        ("the lock, a link to a file", "carchanger/obrinex/lock", precious),
        ("the lock, a link to nowhere", "carchanger/obrinex/lock", os.path.join(elsewhere, "made.txt")),
        ("carchanger\\obrinex", "carchanger/obrinex", elsewhere),
        ("the store", "carchanger/obrinex/store", elsewhere),
        ("carchanger\\cars", "carchanger/cars", elsewhere),
        ("carchanger", "carchanger", elsewhere),
    ]
    for name, at, target in linked:
        for run in ("install", "restore", "the wizard"):
            game = fresh_game()
            os.makedirs(os.path.dirname(os.path.join(game, at)), exist_ok=True)
            os.symlink(target, os.path.join(game, at))
            before = tree(root)
            if run == "the wizard":
                events = wizard(pkg, game)
                boxes = [e["text"] for e in events if e.get("event") == "box"]
                said = boxes[0] if len(boxes) == 1 else repr(boxes)
                refused = events[-1].get("value") == "Waehlen" and "Nothing was installed" in said
            else:
                args = ["install", pkg, "--car", "5"] if run == "install" else ["restore", "--all"]
                rc, data, out, said = obrinex(*args, "--game", game, "--json")
                refused = rc == 1 and data is not None and data["done"] is False
            shown = os.path.join(game, *at.split("/"))
            check(f"{name} a link: {run} refuses, naming it and saying why", refused and
                  shown in said.replace("\\", "/") and
                  "a link to another place, which Obrinex does not follow" in said, said)
            check(f"{name} a link: {run} writes nothing anywhere", tree(root) == before,
                  sorted(set(tree(root).items()) ^ set(before.items()))[:3])

    # A lock file that has another name elsewhere (a hard link) is not written either.
    game = fresh_game()
    os.makedirs(os.path.join(game, "carchanger", "obrinex"))
    os.link(precious, os.path.join(game, "carchanger", "obrinex", "lock"))
    before = tree(root)
    rc, data, _, err = obrinex("install", pkg, "--game", game, "--car", "5", "--json")
    check("a hard-linked lock: install refuses, saying why", rc == 1 and data and data["done"] is False and
          "has another name elsewhere" in err, f"exit {rc}: {err}")
    check("a hard-linked lock: nothing written", tree(root) == before)

    # The readers follow nothing they would write through, and read on.
    game = fresh_game()
    os.makedirs(os.path.join(game, "carchanger", "obrinex"))
    os.symlink(precious, os.path.join(game, "carchanger", "obrinex", "lock"))
    before = tree(root)
    for command in ("log", "verify", "list"):
        rc, _, out, err = obrinex(command, "--game", game)
        check(f"{command} beside a lock that is a link reads on and writes nothing", rc in (0, 1) and out and
              tree(root) == before, f"exit {rc}: {out} {err}")

    # A package file that a link leads outside the package: named as a problem, never copied;
    # a link that stays inside is read like its file.
    outside = os.path.join(root, "outside.bmp")
    write(outside, b"a file of the player's, outside the package")
    outdir = os.path.join(root, "outdir")
    write(os.path.join(outdir, "body.bmp"), b"a file of the player's, outside the package")
    for name, at, target in (("a map", "maps/body.bmp", outside),
                             ("the maps folder", "maps", outdir),
                             ("a sound", "sounds/horn.wav", outside)):
        linked_pkg = os.path.join(root, "linked")
        shutil.rmtree(linked_pkg, ignore_errors=True)
        shutil.copytree(pkg, linked_pkg)
        path = os.path.join(linked_pkg, *at.split("/"))
        shutil.rmtree(path, ignore_errors=True) if os.path.isdir(path) else None
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if os.path.exists(path):
            os.remove(path)
        os.symlink(target, path)
        shown = at.replace("/", "\\")
        rc, data, out, _ = obrinex("inspect", linked_pkg, "--json")
        problems = data["problems"] if data else []
        check(f"{name} linked outside: inspect names it", rc == 1 and any(
            p.startswith(shown) and "a link that leads outside the package and is not read" in p for p in problems),
            f"exit {rc}: {problems}")
        game = fresh_game()
        before = tree(game)
        sounds = ["--sounds"] if "sound" in name else []
        rc, data, out, err = obrinex("install", linked_pkg, "--game", game, "--car", "5", *sounds, "--json")
        check(f"{name} linked outside: install refuses and writes nothing", rc == 1 and data and
              data["done"] is False and tree(game) == before, f"exit {rc}: {err}")
        events = wizard(linked_pkg, game, *(["click Button8", "click CheckBox1", "click Button18"] if sounds else []))
        boxes = [e["text"] for e in events if e.get("event") == "box"]
        copied = [p for p, v in tree(game).items() if v == b"a file of the player's, outside the package"]
        check(f"{name} linked outside: the wizard's Finish names it and copies it not",
              not copied and len(boxes) == 1 and "a link that leads outside the package" in boxes[0],
              f"{copied} {boxes}")

    inner = os.path.join(root, "inner")
    shutil.rmtree(inner, ignore_errors=True)
    shutil.copytree(pkg, inner)
    os.remove(os.path.join(inner, "maps", "body.bmp"))
    os.symlink("../models/car.4ds", os.path.join(inner, "maps", "body.bmp"))
    game = fresh_game()
    rc, data, out, err = obrinex("install", inner, "--game", game, "--car", "5", "--json")
    with open(os.path.join(game, "maps", "body.bmp"), "rb") as f:
        body = f.read() if rc == 0 else b""
    check("a link that stays inside the package is installed as its file", rc == 0 and body == b"the racer's model",
          f"exit {rc}: {err}")

finish("links")
