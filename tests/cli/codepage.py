#!/usr/bin/env python3
"""Packages as their authors' Windows wrote them: a Czech one in code page 1250 and a Russian one
in 1251, read in the system's code page that obrinex takes from --code-page, from the Wine prefix
the game folder lies in (found by the registry or given with --game), or from the locale; and a
package in 1252 that reads as it always did. The log row and the map list file keep the
descriptor's bytes, and `log` reads them back as they were written. A ZIP whose names a Czech
Windows wrote in its DOS code page 852, without the UTF-8 flag, and a tar whose names are 1250
bytes install under 1250 as the folder does.

Usage: tests/cli/codepage.py [PATH-TO-obrinex]
"""
import json, os, subprocess, sys, tarfile, tempfile, zipfile

from common import check, finish, write, snapshot

cli = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/obrinex")

CZECH_CAR = "Tatra 603 \u010derven\u00e1"
CZECH_MAP = "\u010derven\u00e1.bmp"
CZECH_README = "\u0158\u00edd\u00ed se samo, p\u0159esn\u011b."
RUSSIAN_CAR = "\u0412\u043e\u043b\u0433\u0430 \u0413\u0410\u0417-21"
RUSSIAN_MAP = "\u0432\u043e\u043b\u0433\u0430.bmp"
GERMAN_CAR = "Stra\u00dfenkreuzer \u00c4rger"
GERMAN_MAP = "Stra\u00dfe.bmp"


def package(folder, car, map_name, readme, encoding):
    write(os.path.join(folder, "setup.ini"), f"{car}, Autor, a@b.c\r\ncar.4ds\r\n\r\n{map_name}\r\n".encode(encoding))
    write(os.path.join(folder, "readme.txt"), f"[deutsch]\r\n1={readme}\r\n".encode(encoding))
    write(os.path.join(folder, "models", "car.4ds"), b"model")
    write(os.path.join(folder, "maps", map_name), b"map")


def game(folder):
    write(os.path.join(folder, "models", "fordtco00.4ds"), b"old")
    os.makedirs(os.path.join(folder, "maps"), exist_ok=True)


def prefix(folder, acp):
    """A Wine prefix whose registry records the game at C:\\Games\\Zarvo\\ and its code page."""
    record = ",".join(f"{b:02x}" for b in b"C:\\Games\\Zarvo\\\0")
    text = ("WINE REGISTRY Version 2\n#arch=win32\n\n"
            "[System\\\\CurrentControlSet\\\\Control\\\\Nls\\\\Codepage] 1\n"
            f"\"ACP\"=\"{acp}\"\n\n"
            "[Software\\\\Kelvarion\\\\Zarvo] 1\n"
            f"\"idir\"=hex:{record}\n")
    write(os.path.join(folder, "system.reg"), text.encode("ascii"))
    os.makedirs(os.path.join(folder, "dosdevices"), exist_ok=True)
    os.symlink("../drive_c", os.path.join(folder, "dosdevices", "c:"))
    game(os.path.join(folder, "drive_c", "Games", "Zarvo"))
    return os.path.join(folder, "drive_c", "Games", "Zarvo")


def obrinex(home, env, *args):
    environ = {k: v for k, v in os.environ.items() if k not in ("WINEPREFIX", "LC_ALL", "LC_CTYPE", "LANG")}
    environ.update(HOME=home, **env)
    p = subprocess.run([cli, *args, "--json"], capture_output=True, timeout=120, env=environ)
    try:
        data = json.loads(p.stdout.decode("utf-8"))
    except ValueError:
        data = None
    return p.returncode, data, p.stderr.decode("utf-8", "replace")


def log_bytes(game_folder):
    with open(os.path.join(game_folder, "carchanger", "cars", "carlist.sav"), "rb") as f:
        return f.read()


def map_list(game_folder):
    with open(os.path.join(game_folder, "carchanger", "cars", "1.txt"), "rb") as f:
        return f.read()


with tempfile.TemporaryDirectory() as root:
    empty_home = os.path.join(root, "nobody")
    os.makedirs(empty_home)
    czech = os.path.join(root, "czech")
    russian = os.path.join(root, "russian")
    german = os.path.join(root, "german")
    package(czech, CZECH_CAR, CZECH_MAP, CZECH_README, "cp1250")
    package(russian, RUSSIAN_CAR, RUSSIAN_MAP, "\u0415\u0437\u0434\u0438\u0442 \u0441\u0430\u043c\u0430.", "cp1251")
    package(german, GERMAN_CAR, GERMAN_MAP, "Gr\u00fc\u00dfe", "cp1252")

    # inspect: the locale (the first of LC_ALL, LC_CTYPE, LANG that is set), or --code-page.
    cases = [
        # name, package, environment, options, code page, car as read
        ("Czech under C", czech, {"LC_ALL": "C"}, [], 1252, CZECH_CAR.encode("cp1250").decode("cp1252")),
        ("Czech under cs_CZ", czech, {"LANG": "cs_CZ.UTF-8"}, [], 1250, CZECH_CAR),
        ("Czech under pl_PL in LC_CTYPE", czech, {"LC_CTYPE": "pl_PL.UTF-8", "LANG": "C"}, [], 1250, CZECH_CAR),
        ("LC_ALL before LANG", czech, {"LC_ALL": "C.UTF-8", "LANG": "cs_CZ.UTF-8"}, [], 1252,
         CZECH_CAR.encode("cp1250").decode("cp1252")),
        ("Czech with --code-page", czech, {"LC_ALL": "C.UTF-8"}, ["--code-page", "1250"], 1250, CZECH_CAR),
        ("Russian under ru_RU", russian, {"LANG": "ru_RU.UTF-8"}, [], 1251, RUSSIAN_CAR),
        ("Russian with --code-page", russian, {"LC_ALL": "de_DE.UTF-8"}, ["--code-page", "1251"], 1251,
         RUSSIAN_CAR),
        ("1252 package under C", german, {"LC_ALL": "C"}, [], 1252, GERMAN_CAR),
        ("1252 package under de_DE", german, {"LANG": "de_DE.UTF-8"}, [], 1252, GERMAN_CAR),
    ]
    for name, folder, env, options, code_page, car in cases:
        status, data, err = obrinex(empty_home, env, "inspect", folder, *options)
        check(f"inspect {name}: JSON", data is not None, err)
        if data is None:
            continue
        check(f"inspect {name}: code page", data["codePage"] == code_page, data["codePage"])
        check(f"inspect {name}: car", data["car"] == car, data["car"])
        # A map name that reads right is found; one read in the wrong code page is missing.
        installable = car in (CZECH_CAR, RUSSIAN_CAR, GERMAN_CAR)
        check(f"inspect {name}: installable", data["installable"] == installable and status == (0 if installable else 1),
              (status, data["problems"]))
    status, data, err = obrinex(empty_home, {"LC_ALL": "C"}, "inspect", czech, "--code-page", "1249")
    check("--code-page 1249 is a usage error", status == 2 and "1250" in err, (status, err))

    # install into a game folder outside any prefix: the locale's code page; the log row and the
    # map list file keep the package's bytes, and `log` reads them back.
    installs = [
        ("Czech under cs_CZ", czech, {"LANG": "cs_CZ.UTF-8"}, [], 1250, CZECH_CAR, CZECH_MAP, "cp1250"),
        ("Russian with --code-page", russian, {"LC_ALL": "C"}, ["--code-page", "1251"], 1251, RUSSIAN_CAR,
         RUSSIAN_MAP, "cp1251"),
        ("1252 package under C", german, {"LC_ALL": "C"}, [], 1252, GERMAN_CAR, GERMAN_MAP, "cp1252"),
    ]
    for name, folder, env, options, code_page, car, map_name, encoding in installs:
        target = os.path.join(root, "games", name)
        game(target)
        status, data, err = obrinex(empty_home, env, "install", folder, "--game", target, "--car", "1", *options)
        check(f"install {name}: done", status == 0 and data and data["done"], (status, err))
        if not data:
            continue
        check(f"install {name}: code page", data["codePage"] == code_page, data["codePage"])
        check(f"install {name}: log row", data["log"][0]["car"] == car, data["log"])
        check(f"install {name}: map installed", os.path.isfile(os.path.join(target, "maps", map_name)),
              os.listdir(os.path.join(target, "maps")))
        check(f"install {name}: the log holds the descriptor's bytes", car.encode(encoding) in log_bytes(target),
              log_bytes(target))
        check(f"install {name}: the map list holds them too", map_list(target) == f"{map_name}\r\n".encode(encoding),
              map_list(target))
        status, data, err = obrinex(empty_home, env, "log", "--game", target, *options)
        check(f"log {name}: read back", status == 0 and data["rows"][0]["car"] == car and
              data["rows"][0]["maps"] == [map_name], (status, data, err))

    # The game folder found in a Czech prefix takes its code page, whatever the locale; so does one
    # given with --game inside that prefix.
    home = os.path.join(root, "home")
    found = prefix(os.path.join(home, ".wine"), 1250)
    status, data, err = obrinex(home, {"LC_ALL": "C"}, "install", czech, "--car", "1", "--dry-run")
    check("found in a 1250 prefix: its code page", data and data["codePage"] == 1250 and data["log"][0]["car"] == CZECH_CAR,
          (status, data, err))
    status, data, err = obrinex(home, {"LC_ALL": "C"}, "install", czech, "--game", found, "--car", "1")
    check("--game in a 1250 prefix: its code page", data and data["codePage"] == 1250 and data["done"], (status, data, err))
    check("--game in a 1250 prefix: the map installed", os.path.isfile(os.path.join(found, "maps", CZECH_MAP)), err)
    # --code-page wins over the prefix.
    status, data, err = obrinex(home, {"LC_ALL": "C"}, "log", "--code-page", "1252")
    check("--code-page over the prefix", data and data["rows"][0]["car"] == CZECH_CAR.encode("cp1250").decode("cp1252"),
          (status, data, err))

    # Archives: names in the DOS code page of a Czech Windows (852) without the UTF-8 flag, as its
    # ZIP folders and 7-Zip write them, and a tar of 1250 names; both under a folder
    # "Škoda 1000 MB".
    class DosName(zipfile.ZipInfo):
        def _encodeFilenameFlags(self):
            return self.filename.encode("cp852"), self.flag_bits

    skoda = "\u0160koda 1000 MB"
    zip_path = os.path.join(root, "czech-852.zip")
    tar_path = os.path.join(root, "czech-1250.tar")
    members = []
    for base, _, files in os.walk(czech):
        for name in files:
            full = os.path.join(base, name)
            members.append((full, skoda + "/" + os.path.relpath(full, czech)))
    with zipfile.ZipFile(zip_path, "w") as z:
        for full, name in members:
            with open(full, "rb") as f:
                z.writestr(DosName(name), f.read())
    with zipfile.ZipFile(zip_path) as z:
        check("the ZIP's names are 852 bytes without the UTF-8 flag",
              all(not info.flag_bits & 0x800 for info in z.infolist()) and
              any(info.orig_filename.encode("cp437") == f"{skoda}/maps/{CZECH_MAP}".encode("cp852")
                  for info in z.infolist()), [i.orig_filename for i in z.infolist()])
    with tarfile.open(tar_path, "w", format=tarfile.GNU_FORMAT, encoding="cp1250") as t:
        for full, name in members:
            t.add(full, arcname=name)
    with open(tar_path, "rb") as f:
        check("the tar's names are 1250 bytes", f"maps/{CZECH_MAP}".encode("cp1250") in f.read())

    folder_game = os.path.join(root, "games", "from the folder")
    game(folder_game)
    status, data, err = obrinex(empty_home, {"LC_ALL": "C"}, "install", czech, "--game", folder_game, "--car", "1",
                                "--code-page", "1250")
    check("the folder installs under 1250", status == 0, err)
    for name, archive in (("ZIP in 852", zip_path), ("tar in 1250", tar_path)):
        status, data, err = obrinex(empty_home, {"LANG": "cs_CZ.UTF-8"}, "inspect", archive)
        check(f"{name}: inspect under cs_CZ", data and data["installable"] and data["car"] == CZECH_CAR and
              data["packageFolder"] == skoda, (status, data, err))
        target = os.path.join(root, "games", name)
        game(target)
        status, data, err = obrinex(empty_home, {"LC_ALL": "C"}, "install", archive, "--game", target, "--car", "1",
                                    "--code-page", "1250")
        check(f"{name}: installs under 1250", status == 0 and data and data["done"], (status, data, err))
        check(f"{name}: as the folder does", snapshot(target, blank_times=True) == snapshot(folder_game, blank_times=True),
              sorted(snapshot(target)))
        # Under 1252 the ZIP's 852 names read otherwise than the descriptor's 1250 bytes: the map
        # is missing. The tar's names and the descriptor are read alike, as a 1252 system reads both.
        status, data, err = obrinex(empty_home, {"LC_ALL": "C"}, "inspect", archive)
        check(f"{name}: under 1252", data and data["codePage"] == 1252 and
              data["car"] == CZECH_CAR.encode("cp1250").decode("cp1252") and
              data["installable"] == (archive == tar_path), (status, data, err))

finish("codepage")
