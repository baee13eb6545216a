#!/usr/bin/env python3
"""Folders as a Czech player names them: a package folder "Tatra 603 - červená" and a game folder
"Zarvo-ř" below "…/jiří/Hry/", which Windows-1252 cannot spell. Every command works with them
and shows them as they are, in text and JSON, under a UTF-8 locale and under LANG=C alike; the
game is found in a Wine prefix of that home whose record was written in code page 1250; colours
and variants are chosen by their UTF-8 names; a folder whose name is no UTF-8 at all works too.

Usage: tests/cli/hostnames.py [PATH-TO-obrinex]
"""
import json, os, shutil, subprocess, sys, tempfile

from common import check, finish, write, snapshot

cli = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/obrinex")
repo = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LOCALES = {"UTF-8": {"LC_ALL": "C.UTF-8", "LANG": "C.UTF-8"}, "LANG=C": {"LC_ALL": "C", "LANG": "C"}}
# What the program carries such letters as inside; none of it may reach the player.
ESCAPES = ("\u0081", "\u008d", "\\x81", "\\x8D", "00010D", "000159")


def obrinex(locale, *args, cwd=None):
    environ = {k: v for k, v in os.environ.items() if k not in ("WINEPREFIX", "LC_ALL", "LANG")}
    environ.update(HOME=home, **LOCALES[locale])
    p = subprocess.run([cli, *args], capture_output=True, timeout=120, env=environ, cwd=cwd)
    out, err = p.stdout.decode("utf-8", "surrogateescape"), p.stderr.decode("utf-8", "surrogateescape")
    data = None
    if "--json" in args:
        try:
            data = json.loads(out)
        except ValueError:
            data = None
    return p.returncode, data, out, err


def beyond_1252(text):
    try:
        text.encode("cp1252")
        return False
    except UnicodeEncodeError:
        return True


def unescaped(name, *texts):
    check(f"{name}: no escape reaches the output", not any(e in t for t in texts for e in ESCAPES), texts)


with tempfile.TemporaryDirectory() as root:
    home = os.path.join(root, "home", "ji\u0159\u00ed")
    hry = os.path.join(home, "Hry")
    pkg = os.path.join(hry, "Tatra 603 - \u010derven\u00e1")
    game = os.path.join(hry, "Zarvo-\u0159")
    check("premise: the folders' names hold letters that Windows-1252 lacks",
          all(beyond_1252(path) for path in (home, pkg, game)), (home, pkg, game))
    # A package whose colour and variant are named beyond ASCII, one variant beyond Windows-1252.
    write(os.path.join(pkg, "setup.ini"),
          "Tatra 603, Jiri, j@example.cz\r\ncar.4ds\r\n\r\nStra\u00dfe.map\r\n".encode("cp1252"))
    write(os.path.join(pkg, "models", "car.4ds"), b"model")
    write(os.path.join(pkg, "maps", "Stra\u00dfe.map"), b"map")
    write(os.path.join(pkg, "color", "Gr\u00fcn.bmp"), b"green")
    write(os.path.join(pkg, "cars", "K\u00e4fer.4ds"), b"beetle")
    write(os.path.join(pkg, "cars", "\u0160koda-\u0159.4ds"), b"skoda")
    shutil.copytree(os.path.join(repo, "examples", "game"), game)
    stock = snapshot(game)
    # The player's Wine prefix: its drive C: is the home, and the game's installer recorded
    # "C:\Hry\Zarvo-ř\" in the code page 1250 of the prefix's Czech locale.
    prefix = os.path.join(home, ".wine")
    record = "C:\\Hry\\Zarvo-\u0159\\".encode("cp1250") + b"\0"
    check("premise: the record holds a byte that Windows-1252 reads as another letter",
          record.decode("cp1252", "replace") != record.decode("cp1250"), record)
    write(os.path.join(prefix, "system.reg"),
          b"WINE REGISTRY Version 2\n#arch=win64\n\n[System\\\\CurrentControlSet\\\\Control\\\\Nls\\\\Codepage] 1\n"
          b"\"ACP\"=\"1250\"\n\n[Software\\\\Wow6432Node\\\\Kelvarion\\\\Zarvo] 1\n\"idir\"=hex:" +
          ",".join(f"{b:02x}" for b in record).encode() + b"\n")
    os.makedirs(os.path.join(prefix, "dosdevices"))
    os.symlink(home, os.path.join(prefix, "dosdevices", "c:"))

    for locale in LOCALES:
        name = f"({locale})"

        rc, found, out, _ = obrinex(locale, "games", "--json")
        check(f"games finds the folder as the host spells it {name}",
              rc == 0 and found == {"games": [{"folder": game + "/", "record": "C:\\Hry\\Zarvo-\u0159\\",
                                               "prefix": prefix, "exists": True}]}, out)
        rc, _, text, _ = obrinex(locale, "games")
        check(f"games in text {name}", rc == 0 and text == f"{game}/\n    record C:\\Hry\\Zarvo-\u0159\\ in the "
                                                           f"prefix {prefix}\n", text)

        rc, report, out, _ = obrinex(locale, "inspect", pkg, "--json")
        check(f"inspect reads the package {name}",
              rc == 0 and report["installable"] and report["maps"] == ["Stra\u00dfe.map"] and
              report["colours"] == ["Gr\u00fcn.bmp"] and report["variants"] == ["K\u00e4fer.4ds", "\u0160koda-\u0159.4ds"],
              out)
        rc, _, text, _ = obrinex(locale, "inspect", pkg)
        check(f"inspect in text {name}", rc == 0 and "Variants: K\u00e4fer.4ds, \u0160koda-\u0159.4ds\n" in text and
              text.endswith("The package can be installed.\n"), text)
        unescaped(f"games and inspect {name}", found and json.dumps(found, ensure_ascii=False), text, out)

        # --colour and --variant as the terminal spells them, the variant in another case; no
        # --game: the one folder that games finds.
        rc, done, out, err = obrinex(locale, "install", pkg, "--car", "5", "--colour", "Gr\u00fcn.bmp",
                                     "--variant", "\u0160KODA-\u0158.4DS", "--json")
        check(f"install from and into the folders {name}", rc == 0 and done and done["done"], out + err)
        check(f"the plan names the package's files as they are {name}",
              done and {"action": "copy", "from": "package/cars/\u0160koda-\u0159.4ds", "to": "models/fordtco04.4ds",
                        "replaces": True} in done["plan"] and
              {"action": "copy", "from": "package/color/Gr\u00fcn.bmp", "to": "maps/Stra\u00dfe.map",
               "replaces": True} in done["plan"], done and done["plan"])
        after = snapshot(game)
        check(f"the game folder holds the variant and the colour {name}",
              after.get("models/fordtco04.4ds") == b"skoda" and after.get("maps/Stra\u00dfe.map") == b"green",
              sorted(after))

        rc, log, out, _ = obrinex(locale, "log", "--game", game, "--json")
        check(f"log {name}", rc == 0 and log and [(r["id"], r["car"], r["maps"]) for r in log["rows"]] ==
              [("5", "Tatra 603", ["Stra\u00dfe.map"])], out)

        # The player changes the map: verify and list name it, restore leaves it without --force.
        write(os.path.join(game, "maps", "Stra\u00dfe.map"), b"painted over")
        rc, verified, out, _ = obrinex(locale, "verify", "--json")
        check(f"verify names the changed map {name}",
              rc == 1 and verified == {"changed": ["maps/Stra\u00dfe.map"], "missing": []}, out)
        rc, _, text, _ = obrinex(locale, "list", "--game", game)
        check(f"list names it too {name}", rc == 0 and "maps/Stra\u00dfe.map" in text, text)
        rc, listed, out, _ = obrinex(locale, "list", "--game", game + "/", "--json")
        check(f"list in JSON {name}", rc == 0 and listed and listed["installations"][0]["changed"] ==
              ["maps/Stra\u00dfe.map"], out)
        rc, restored, out, err = obrinex(locale, "restore", "--game", game, "--car", "5", "--json")
        check(f"restore leaves the changed map {name}",
              rc == 1 and restored and [r["path"] for r in restored["refused"]] == ["maps/Stra\u00dfe.map"], out)
        rc, restored, out, err = obrinex(locale, "restore", "--car", "5", "--force")
        check(f"restore --force puts the stock car back {name}", rc == 0 and snapshot(game, everything=False) ==
              {k: v for k, v in stock.items()}, out + err)
        unescaped(f"log, verify, list and restore {name}", out, err, json.dumps(listed, ensure_ascii=False))

        # Messages name a folder as the player does: a game folder that is not there yet.
        missing = os.path.join(hry, "Nov\u00e1 Zarvo-\u0159")
        rc, failed, out, err = obrinex(locale, "install", pkg, "--game", missing, "--car", "5", "--json")
        check(f"a missing game folder is named as it is {name}",
              rc == 1 and failed and failed["failures"][0]["reason"].startswith(f"the game folder {missing}/ ") and
              f"the game folder {missing}/ " in err, out + err)
        check(f"and nothing was made {name}", not os.path.exists(missing))

        # A relative package folder from the working folder, as a player in a terminal gives it.
        rc, report, out, _ = obrinex(locale, "inspect", os.path.basename(pkg), "--json", cwd=hry)
        check(f"a relative package folder {name}", rc == 0 and report and report["installable"], out)

    # A folder whose name is no UTF-8 at all (an old unpacker's raw Windows-1252 byte) works as
    # well, and is shown with that byte escaped.
    raw_pkg = os.fsencode(os.path.join(hry, "raw")) + b"\xe8"
    raw_game = os.fsencode(os.path.join(hry, "game")) + b"\xe8"
    shutil.copytree(os.fsencode(pkg), raw_pkg)
    shutil.copytree(os.fsencode(game), raw_game)
    rc, done, out, err = obrinex("LANG=C", "install", os.fsdecode(raw_pkg), "--game", os.fsdecode(raw_game),
                                 "--car", "5", "--json")
    check("a package and a game folder named in raw bytes", rc == 0 and done and done["done"], out + err)
    check("the files land in the raw-named folder",
          open(os.path.join(raw_game, b"models", b"fordtco04.4ds"), "rb").read() == b"model")
    missing = os.fsencode(os.path.join(hry, "none")) + b"\xe8"
    rc, failed, out, err = obrinex("LANG=C", "install", os.fsdecode(raw_pkg), "--game", os.fsdecode(missing),
                                   "--car", "5", "--json")
    shown = os.path.join(hry, "none") + "\\xE8/"
    check("a raw byte is shown escaped, in text and JSON",
          rc == 1 and failed and failed["failures"][0]["reason"].startswith(f"the game folder {shown} ") and
          f"the game folder {shown} " in err, out + err)

finish("hostnames")
