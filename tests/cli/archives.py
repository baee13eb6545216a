#!/usr/bin/env python3
"""obrinex with packages in archives: a rich package packed as ZIP, tar.gz, tar.xz, tar.zst and 7z,
at the root and inside a folder, installs byte for byte as the same package unpacked (game files,
log and ledger, and the JSON plan); inspect says the same plus the archive's kind and folder.
Names beyond ASCII as every kind of archive spells them (ZIP with and without its UTF-8 flag, in
code page 437 and Windows-1252, with Unicode path fields; 7z; tar in PAX and in raw bytes; RAR 4
and 5) install as the unpacked folder does, under the C locale too. Hostile and damaged archives
(each damage proven by the format's own tool) write nothing into the game folder, and no run
writes anywhere but there: HOME, TMPDIR and the working folder are empty folders that must stay
empty.

Usage: tests/cli/archives.py [PATH-TO-obrinex]   (default: build/bin/obrinex)
"""
import io, json, os, random, re, shutil, struct, subprocess, sys, tarfile, tempfile, zipfile, zlib

import rar
from common import check, finish, write, snapshot as files_below

cli = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/obrinex")


def snapshot(root):
    return files_below(root, blank_times=True)


def obrinex(*args, locale="C.UTF-8"):
    environ = {k: v for k, v in os.environ.items() if k not in ("WINEPREFIX", "LANG", "LC_ALL", "LC_CTYPE")}
    environ.update(HOME=home, TMPDIR=tmp, LANG=locale, LC_ALL=locale)
    p = subprocess.run([cli, *args], capture_output=True, cwd=cwd, env=environ, timeout=60)
    out = p.stdout.decode("utf-8", "replace")
    data = json.loads(out) if "--json" in args and out.startswith("{") else None
    return p.returncode, data, p.stderr.decode("utf-8", "replace")


def obrinex_text(*args, locale="C.UTF-8"):
    """A run whose text output is wanted: its status, standard output and standard error."""
    environ = {k: v for k, v in os.environ.items() if k not in ("WINEPREFIX", "LANG", "LC_ALL", "LC_CTYPE")}
    environ.update(HOME=home, TMPDIR=tmp, LANG=locale, LC_ALL=locale)
    p = subprocess.run([cli, *args], capture_output=True, cwd=cwd, env=environ, timeout=60)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def without_lock(files):
    """A game folder's files but the lock, which a run may leave (empty) without changing anything."""
    return {path: data for path, data in files.items() if path != "carchanger/obrinex/lock"}


def make_package(folder):
    """A package with every kind of content the wizard installs."""
    write(os.path.join(folder, "setup.ini"),
          b"Racer, Ann, ann@example.com\r\ncar.4ds\r\nextra.4ds\r\na.map\r\nb.map\r\n")
    files = {"models/car.4ds": b"model " * 300, "models/extra.4ds": b"extra model",
             "maps/a.map": b"map a " * 100, "maps/b.map": b"map b", "color/rot.map": b"red",
             "color/blau.map": b"blue", "cars/sport.4ds": b"sport model", "sounds/horn.wav": b"horn",
             "sounds/0.wav": b"idle", "tables/vehicles.bin": b"vehicle table",
             "readme.txt": b"[english]\r\n1=Hello\r\n[deutsch]\r\n1=Hallo\r\n"}
    for name, data in files.items():
        write(os.path.join(folder, name), data)


STOCK = ("models/fordtco03.4ds", "models/fordtco04.4ds", "models/fordtco14.4ds", "models/fordTrun.4ds",
         "sounds/fordT_0.wav", "sounds/horn11.wav", "maps/stock.bmp", "tables/vehicles.bin")


def fresh_game(path):
    shutil.rmtree(path, ignore_errors=True)
    for name in STOCK:
        write(os.path.join(path, name), f"stock {name}".encode())
    return path


def pack(kind, source, target):
    """Packs the folder `source` (its content at the root of the archive) into `target`."""
    commands = {
        "zip": ["zip", "-qr", target, "."],
        "tar.gz": ["tar", "czf", target, "."],
        "tar.xz": ["tar", "cJf", target, "."],
        "tar.zst": ["tar", "--zstd", "-cf", target, "."],
        "7z": ["7zz", "a", "-bd", "-bso0", target, "."],
    }
    subprocess.run(commands[kind], cwd=source, check=True)


INSTALLS = (["--car", "5", "--colour", "blau.map", "--variant", "sport.4ds", "--sounds", "--vehicles",
             "--backup-sounds"], ["--car", "1", "--car", "2", "--car", "3"])


def install_all(package, game, extra=()):
    """Both installations in turn; their JSON outputs."""
    outputs = []
    for args in INSTALLS:
        rc, data, err = obrinex("install", package, "--game", game, "--json", *extra, *args)
        outputs.append((rc, data, err))
    return outputs


with tempfile.TemporaryDirectory() as root:
    home, tmp, cwd = (os.path.join(root, n) for n in ("home", "tmp", "cwd"))
    for folder in (home, tmp, cwd):
        os.makedirs(folder)

    # The package unpacked, and what installing it from the folder writes.
    unpacked = os.path.join(root, "unpacked", "Racer")
    make_package(unpacked)
    reference_game = fresh_game(os.path.join(root, "reference"))
    reference = install_all(unpacked, reference_game)
    check("the unpacked package installs", all(rc == 0 and data and data["done"] for rc, data, _ in reference),
          f"{reference}")
    reference_files = snapshot(reference_game)
    check("the ledger and the log are among the files compared",
          "carchanger/cars/carlist.sav" in reference_files and "carchanger/obrinex/ledger.txt" in reference_files,
          f"{sorted(reference_files)}")
    _, reference_report, _ = obrinex("inspect", unpacked, "--json")
    check("inspect on a folder: no archive", reference_report and reference_report["archive"] is None and
          reference_report["packageFolder"] is None, f"{reference_report}")

    archives = os.path.join(root, "archives")
    os.makedirs(archives)
    cases = []
    for kind in ("zip", "tar.gz", "tar.xz", "tar.zst", "7z"):
        for where, source, folder in (("root", unpacked, ""), ("folder", os.path.dirname(unpacked), "Racer")):
            path = os.path.join(archives, f"{where}.{kind}")
            pack(kind, source, path)
            cases.append((f"{kind} at the {where}", path, kind.split(".")[0], folder))
    # The name says nothing: a ZIP named .rar, and one without an extension.
    for name in ("racer.rar", "racer"):
        shutil.copy(os.path.join(archives, "folder.zip"), os.path.join(archives, name))
        cases.append((f"a ZIP named {name}", os.path.join(archives, name), "zip", "Racer"))

    game = os.path.join(root, "game")
    for name, path, kind, folder in cases:
        before = snapshot(archives)
        fresh_game(game)
        results = install_all(path, game)
        for (rc, data, err), (_, expected, _) in zip(results, reference):
            check(f"{name}: installs with the folder's plan and log", rc == 0 and data == expected,
                  f"exit {rc}: {data} {err}")
        files = snapshot(game)
        check(f"{name}: the game folder equals the one installed from the folder", files == reference_files,
              f"differs in {sorted(p for p in set(files) | set(reference_files) if files.get(p) != reference_files.get(p))}")
        rc, report, err = obrinex("inspect", path, "--json")
        check(f"{name}: inspect as on the folder, with the archive's kind and folder",
              rc == 0 and report == {**reference_report, "archive": kind, "packageFolder": folder},
              f"exit {rc}: {report} {err}")
        check(f"{name}: the archive is only read", snapshot(archives) == before, "")

    # Two packages in one archive: each named, --package-folder chooses.
    two = os.path.join(root, "two")
    make_package(os.path.join(two, "Racer"))
    make_package(os.path.join(two, "more", "Other"))
    pack("zip", two, os.path.join(root, "two.zip"))
    rc, report, _ = obrinex("inspect", os.path.join(root, "two.zip"), "--json")
    check("several packages: not installable, each named",
          rc == 1 and report and report["packageFolder"] is None and len(report["problems"]) == 1 and
          "Racer" in report["problems"][0] and "more/Other" in report["problems"][0], f"exit {rc}: {report}")
    rc, report, _ = obrinex("inspect", os.path.join(root, "two.zip"), "--package-folder", "more/Other", "--json")
    check("--package-folder chooses one", rc == 0 and report["packageFolder"] == "more/Other", f"exit {rc}: {report}")
    fresh_game(game)
    stock = snapshot(game)
    rc, data, _ = obrinex("install", os.path.join(root, "two.zip"), "--game", game, "--car", "5", "--json")
    check("several packages: install refuses with one JSON object", rc == 1 and data and data["done"] is False and
          data["failures"] and snapshot(game) == stock, f"exit {rc}: {data}")
    for args in (["--package-folder", "nothere"], ["--package-folder", "../Racer"]):
        rc, _, err = obrinex("inspect", os.path.join(root, "two.zip"), *args)
        check(f"a folder the archive lacks: status 2 {args}", rc == 2 and len(err.strip().splitlines()) == 1,
              f"exit {rc}: {err}")
    rc, _, err = obrinex("inspect", unpacked, "--package-folder", "Racer")
    check("--package-folder without an archive: status 2", rc == 2, f"exit {rc}: {err}")

    # Hostile archives. Every one holds setup.ini, a map, and models/car.4ds only as the entry under
    # test, beside a stray entry that would leave the package.
    SETUP = b"Racer, Ann, a\r\ncar.4ds\r\n\r\na.map\r\n"

    def zip_with(entries, path):
        with zipfile.ZipFile(path, "w") as z:
            for info, data in entries:
                z.writestr(info, data)

    def zip_entry(name, data, mode=None):
        info = zipfile.ZipInfo(name)
        if mode is not None:
            info.create_system = 3
            info.external_attr = mode << 16
        return info, data

    def hostile_zip(name, data=b"model", mode=None):
        def build(path):
            zip_with([zip_entry("setup.ini", SETUP), zip_entry("maps/a.map", b"map"),
                      zip_entry("../escaped.txt", b"out"), zip_entry(name, data, mode)], path)
        return build

    def hostile_tar(kind, link=""):
        def build(path):
            with tarfile.open(path, "w") as t:
                for name, data in (("setup.ini", SETUP), ("maps/a.map", b"map"), ("../escaped.txt", b"out")):
                    info = tarfile.TarInfo(name)
                    info.size = len(data)
                    t.addfile(info, io.BytesIO(data))
                info = tarfile.TarInfo("models/car.4ds")
                info.type, info.linkname = kind, link
                if kind == tarfile.CHRTYPE:
                    info.devmajor, info.devminor = 1, 3
                t.addfile(info)
        return build

    def encrypted_zip(path):
        folder = os.path.join(root, "encrypted")
        write(os.path.join(folder, "models", "car.4ds"), b"model")
        zip_with([zip_entry("setup.ini", SETUP), zip_entry("maps/a.map", b"map")], path)
        subprocess.run(["zip", "-q", "-P", "secret", path, "models/car.4ds"], cwd=folder, check=True)

    hostile = (
        ("a name with ..", hostile_zip("models/../../models/car.4ds"), '".."'),
        ("an absolute name", hostile_zip("/models/car.4ds"), "absolute"),
        ("a drive letter", hostile_zip("C:\\models\\car.4ds"), "drive letter"),
        ("a symbolic link in a ZIP", hostile_zip("models/car.4ds", b"/etc/passwd", 0o120777), "symbolic link"),
        ("a symbolic link in a tar", hostile_tar(tarfile.SYMTYPE, "/etc/passwd"), "symbolic link"),
        ("a hard link", hostile_tar(tarfile.LNKTYPE, "maps/a.map"), "hard link"),
        ("a device", hostile_tar(tarfile.CHRTYPE), "device"),
        ("an encrypted entry", encrypted_zip, "encrypted"),
    )
    for name, build, reason in hostile:
        path = os.path.join(root, "hostile.zip")
        if os.path.exists(path):
            os.remove(path)
        build(path)
        rc, report, err = obrinex("inspect", path, "--json")
        check(f"{name}: inspect names why the model is missing",
              rc == 1 and report and any("models\\car.4ds" in p and reason in p for p in report["problems"]),
              f"exit {rc}: {report} {err}")
        fresh_game(game)
        stock = snapshot(game)
        rc, data, err = obrinex("install", path, "--game", game, "--car", "5", "--json")
        check(f"{name}: install refuses and writes nothing", rc == 1 and data and data["done"] is False and
              snapshot(game) == stock, f"exit {rc}: {data} {err}")
        check(f"{name}: nothing escaped", not any("escaped" in f for _, _, fs in os.walk(root) for f in fs), "")

    # Damaged archives: cut short, or with an entry whose declared size lies.
    def truncated(kind):
        def build(path):
            pack(kind, unpacked, path + ".whole")
            with open(path + ".whole", "rb") as f:
                whole = f.read()
            os.remove(path + ".whole")
            write(path, whole[:len(whole) * 2 // 3])
        return build

    def lying_size(declared):
        def build(path):
            data = bytes(range(256)) * 8
            zip_with([zip_entry("setup.ini", SETUP), zip_entry("maps/a.map", b"map"),
                      zip_entry("models/car.4ds", data)], path)
            with open(path, "rb") as f:
                raw = bytearray(f.read())
            # The uncompressed size of the model's local header and its central directory record.
            local = raw.index(b"PK\x03\x04" + raw[4:4], raw.index(b"models/car.4ds") - 30)
            struct.pack_into("<I", raw, local + 22, declared)
            central = raw.index(b"PK\x01\x02", raw.index(b"PK\x01\x02") + 1)
            central = raw.index(b"PK\x01\x02", central + 1)
            struct.pack_into("<I", raw, central + 24, declared)
            write(path, bytes(raw))
        return build

    damaged = (("a truncated ZIP", truncated("zip")), ("a truncated tar.gz", truncated("tar.gz")),
               ("a truncated 7z", truncated("7z")), ("a ZIP entry larger than declared", lying_size(100)),
               ("a ZIP entry smaller than declared", lying_size(100000)))
    for name, build in damaged:
        path = os.path.join(root, "damaged")
        if os.path.exists(path):
            os.remove(path)
        build(path)
        fresh_game(game)
        stock = snapshot(game)
        rc, data, err = obrinex("install", path, "--game", game, "--car", "5", "--json")
        check(f"{name}: status 1, named damaged, and every stock file as it was, nothing beside them",
              rc == 1 and data and data["done"] is False and "is damaged" in json.dumps(data) and
              without_lock(snapshot(game)) == stock, f"exit {rc}: {data} {err} {sorted(snapshot(game))}")
        rc, report, err = obrinex("inspect", path, "--json")
        check(f"{name}: inspect names it damaged", rc == 1 and report and "is damaged" in report["problems"][0],
              f"exit {rc}: {report} {err}")
        if name == "a truncated 7z":
            # Its index is at its end: libarchive gives no reason, the program tells a cut download.
            check(f"{name}: said to be cut short", report and report["problems"][0].endswith("is damaged: it is cut short."),
                  f"{report}")

    # Names beyond ASCII. The descriptor names its files in Windows-1252, as the format is; the
    # archives spell the same names in every way archivers do.
    def named_package(letters_in_lists):
        """The files of a package with names beyond ASCII, and the options that choose its colour
        and variant; in the lists of colours and variants only where the archive's spelling of
        them is known for sure."""
        colour, variant = ("Grün.map", "Käfer Sport.4ds") if letters_in_lists else ("gruen.map", "sport.4ds")
        files = {"setup.ini": "Škoda 1000 MB, Jürgen Weiß, jw@example.com\r\nKäfer.4ds\r\n\r\nStraße.map\r\n"
                              "b.map\r\n".encode("cp1252"),
                 "models/Käfer.4ds": b"model " * 50, "maps/Straße.map": b"map " * 40, "maps/b.map": b"b",
                 f"color/{colour}": b"green", f"cars/{variant}": b"variant", "sounds/horn.wav": b"horn",
                 "readme.txt": "[deutsch]\r\n1=Grüße\r\n".encode("cp1252")}
        return files, ["--car", "5", "--colour", colour, "--variant", variant, "--sounds"]

    def zip_raw(path, entries, encode, flag=False, unicode_field=False):
        """A ZIP of stored entries whose names are encode(name) as bytes; with `flag` the entries
        say they are UTF-8, with `unicode_field` the name is plain ASCII and a Unicode path field
        (0x7075: version 1, the CRC-32 of the name, the UTF-8 name) carries the real one."""
        body, directory = b"", b""
        for name, data in entries:
            extra = b""
            if not unicode_field:
                raw = encode(name)
            else:
                utf8 = name.encode("utf-8")
                raw = name.encode("ascii", "replace").replace(b"?", b"_")
                extra = struct.pack("<HHBI", 0x7075, 5 + len(utf8), 1, zlib.crc32(raw)) + utf8
            flags = 0x0800 if flag else 0
            crc = zlib.crc32(data)
            offset = len(body)
            body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, 0, 0, 0x21, crc, len(data), len(data),
                                len(raw), len(extra)) + raw + extra + data
            directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, flags, 0, 0, 0x21, crc, len(data),
                                     len(data), len(raw), len(extra), 0, 0, 0, 0, offset) + raw + extra
        end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(directory), len(body), 0)
        write(path, body + directory + end)

    def entries_of(folder, files):
        return [(f"{folder}/{name}" if folder else name, data) for name, data in sorted(files.items())]

    def tar_python(path, entries, fmt, encoding):
        with tarfile.open(path, "w", format=fmt, encoding=encoding) as t:
            for name, data in entries:
                info = tarfile.TarInfo(name)
                info.size = len(data)
                t.addfile(info, io.BytesIO(data))

    def with_tool(command, extension):
        """Packs with an archiver run in a folder of the entries; the archive keeps the extension
        the archiver insists on only while it is made."""
        def build(path, entries):
            source = path + ".d"
            for name, data in entries:
                write(os.path.join(source, name), data)
            subprocess.run(command + [path + extension, "."], cwd=source, check=True,
                           env={**os.environ, "LC_ALL": "C.UTF-8"})
            os.rename(path + extension, path)
            shutil.rmtree(source)
        return build

    name_cases = (
        # (what, builder(path, entries), the folder the archive spells, its name as read, letters in the lists)
        ("a ZIP with the UTF-8 flag", lambda p, e: zip_raw(p, e, lambda n: n.encode(), flag=True),
         "Škoda 1000 MB", "Škoda 1000 MB", True, "zip"),
        ("a ZIP in UTF-8 without the flag", lambda p, e: zip_raw(p, e, lambda n: n.encode()),
         "Škoda 1000 MB", "Škoda 1000 MB", True, "zip"),
        ("a ZIP in code page 437", lambda p, e: zip_raw(p, e, lambda n: n.encode("cp437")),
         "Käfer 1000", "Käfer 1000", True, "zip"),
        # Listed names read as code page 437 then, so only the descriptor's names are beyond ASCII.
        ("a ZIP in Windows-1252 without the flag", lambda p, e: zip_raw(p, e, lambda n: n.encode("cp1252")),
         "Škoda 1000 MB", "Škoda 1000 MB".encode("cp1252").decode("cp437"), False, "zip"),
        ("a ZIP with Unicode path fields", lambda p, e: zip_raw(p, e, None, unicode_field=True),
         "Škoda 1000 MB", "Škoda 1000 MB", True, "zip"),
        ("a ZIP made by zip", with_tool(["zip", "-qr"], ".zip"), "Škoda 1000 MB", "Škoda 1000 MB", True, "zip"),
        ("a 7z", with_tool(["7zz", "a", "-bd", "-bso0"], ".7z"), "Škoda 1000 MB", "Škoda 1000 MB", True, "7z"),
        ("a tar in PAX", lambda p, e: tar_python(p, e, tarfile.PAX_FORMAT, "utf-8"),
         "Škoda 1000 MB", "Škoda 1000 MB", True, "tar"),
        ("a tar in raw Windows-1252", lambda p, e: tar_python(p, e, tarfile.GNU_FORMAT, "cp1252"),
         "Škoda 1000 MB", "Škoda 1000 MB", True, "tar"),
        ("a tar.gz made by tar", with_tool(["tar", "czf"], ".tgz"), "Škoda 1000 MB", "Škoda 1000 MB", True, "tar"),
        ("a tar.bz2 made by tar", with_tool(["tar", "cjf"], ".tbz"), "Škoda 1000 MB", "Škoda 1000 MB", True, "tar"),
        ("a tar.xz made by tar", with_tool(["tar", "cJf"], ".txz"), "Škoda 1000 MB", "Škoda 1000 MB", True, "tar"),
        ("a tar.zst made by tar", with_tool(["tar", "--zstd", "-cf"], ".tzst"), "Škoda 1000 MB", "Škoda 1000 MB", True, "tar"),
        ("a RAR 4", lambda p, e: write(p, rar.rar4(e)), "Škoda 1000 MB", "Škoda 1000 MB", True, "rar"),
        ("a RAR 5", lambda p, e: write(p, rar.rar5(e)), "Škoda 1000 MB", "Škoda 1000 MB", True, "rar"),
    )
    references = {}
    for what, build, folder, read_as, letters, kind in name_cases:
        files, options = named_package(letters)
        if letters not in references:
            unpacked_named = os.path.join(root, f"named-{letters}", "Škoda 1000 MB")
            for name, data in files.items():
                write(os.path.join(unpacked_named, name), data)
            reference_game = fresh_game(os.path.join(root, f"named-reference-{letters}"))
            rc, data, err = obrinex("install", unpacked_named, "--game", reference_game, "--json", *options)
            _, report, _ = obrinex("inspect", unpacked_named, "--json")
            check(f"names beyond ASCII ({letters}): the unpacked package installs, as inspect said",
                  rc == 0 and data["done"] and report["installable"] and "Straße.map" in report["maps"] and
                  report["model"] == "Käfer.4ds", f"exit {rc}: {data} {err} {report}")
            references[letters] = (data, snapshot(reference_game), report)
        expected, expected_files, expected_report = references[letters]
        path = os.path.join(root, "named", what.replace(" ", "-"))
        build(path, entries_of(folder, files))
        for locale in ("C", "C.UTF-8"):
            fresh_game(game)
            rc, data, err = obrinex("install", path, "--game", game, "--json", *options, locale=locale)
            check(f"{what} under LANG={locale}: installs with the folder's plan and log",
                  rc == 0 and data == expected, f"exit {rc}: {data} {err}")
            check(f"{what} under LANG={locale}: the game folder equals the one installed from the folder",
                  snapshot(game) == expected_files, "")
            rc, report, err = obrinex("inspect", path, "--json", locale=locale)
            check(f"{what} under LANG={locale}: inspect as on the folder, the package folder as the archive spells it",
                  rc == 0 and report == {**expected_report, "archive": kind, "packageFolder": read_as},
                  f"exit {rc}: {report} {err}")
        rc, _, err = obrinex("inspect", path, "--package-folder", folder, locale="C")
        check(f"{what}: --package-folder takes the folder's name as the player writes it", rc == 0, f"exit {rc}: {err}")

    # Two packages, one named with a letter that Windows-1252 lacks, chosen by --package-folder;
    # its colour, named with such letters too, is listed and installed as it is named.
    files, _ = named_package(True)
    tatra = dict(files, **{"color/Červená.map": b"red"})
    both = entries_of("Škoda 1000 MB", files) + entries_of("Tatra 603 - červená", tatra)
    unpacked_tatra = os.path.join(root, "tatra-unpacked", "Tatra")
    for name, data in tatra.items():
        write(os.path.join(unpacked_tatra, name), data)
    tatra_game = fresh_game(os.path.join(root, "tatra-reference"))
    tatra_options = ["--car", "5", "--sounds"]
    _, tatra_expected, _ = obrinex("install", unpacked_tatra, "--game", tatra_game, "--json", *tatra_options)
    for what, build in (("a ZIP", lambda p, e: zip_raw(p, e, lambda n: n.encode(), flag=True)),
                        ("a 7z", with_tool(["7zz", "a", "-bd", "-bso0"], ".7z"))):
        path = os.path.join(root, "two-named", what.replace(" ", "-"))
        build(path, both)
        rc, report, err = obrinex("inspect", path, "--json", locale="C")
        check(f"two packages in {what}: both folders named as they are spelled",
              rc == 1 and report and "Tatra 603 - červená" in report["problems"][0] and
              "Škoda 1000 MB" in report["problems"][0], f"exit {rc}: {report} {err}")
        rc, report, err = obrinex("inspect", path, "--package-folder", "Tatra 603 - červená", "--json", locale="C")
        check(f"two packages in {what}: --package-folder with a letter beyond Windows-1252 chooses, colours as named",
              rc == 0 and report["packageFolder"] == "Tatra 603 - červená" and "Červená.map" in report["colours"],
              f"exit {rc}: {report} {err}")
        fresh_game(game)
        rc, data, err = obrinex("install", path, "--package-folder", "Tatra 603 - červená", "--game", game, "--json",
                                *tatra_options, locale="C")
        check(f"two packages in {what}: the chosen package installs as its unpacked folder does",
              rc == 0 and data == tatra_expected and snapshot(game) == snapshot(tatra_game),
              f"exit {rc}: {data} {err}")
        fresh_game(game)
        rc, data, err = obrinex("install", path, "--package-folder", "Tatra 603 - červená", "--game", game, "--json",
                                "--car", "5", "--colour", "Červená.map", locale="C")
        check(f"two packages in {what}: the colour named beyond Windows-1252 is installed",
              rc == 0 and data["done"] and b"red" in snapshot(game).values(), f"exit {rc}: {data} {err}")

    # A name that no encoding reads: a tar name byte that is neither UTF-8 nor Windows-1252.
    odd = os.path.join(root, "odd.tar")
    with tarfile.open(odd, "w", format=tarfile.GNU_FORMAT, encoding="latin-1") as t:
        for name, data in (("setup.ini", SETUP), ("models/car.4ds", b"m"), ("maps/a.map", b"a"),
                           ("color/Gr\x81n.map", b"g")):
            info = tarfile.TarInfo(name)
            info.size = len(data)
            t.addfile(info, io.BytesIO(data))
    rc, report, err = obrinex("inspect", odd, "--json", locale="C")
    check("a name no encoding reads: listed with its byte escaped", rc == 0 and report["colours"] == ["Gr\\x81n.map"],
          f"exit {rc}: {report} {err}")
    rc, out, err = obrinex_text("inspect", odd, locale="C")
    check("a name no encoding reads: the text output escapes the byte too",
          rc == 0 and "Colours: Gr\\x81n.map" in out, f"exit {rc}: {out} {err}")

    # Damaged downloads: 16 bytes changed in the middle of a 2 MB map, as a broken download or a
    # bad sector gives it, in every format that keeps a check. Each archive is proven damaged by
    # the format's own tool (RAR, which no tool here reads, by the CRC-32 its header keeps); the
    # intact one installs. Nothing of the damaged one may reach the game folder.
    big = random.Random(21).randbytes(2 << 20)
    racer = {"setup.ini": b"Racer, Ann, a\r\ncar.4ds\r\n\r\nbig.map\r\na.map\r\n", "models/car.4ds": b"model " * 1000,
             "maps/big.map": big, "maps/a.map": b"map a", "sounds/horn.wav": b"horn"}
    middle = big[len(big) // 2:len(big) // 2 + 64]

    def damaged_copy(path, at_marker=middle):
        """The archive with 16 bytes changed where `at_marker` stands in it, else in its middle."""
        with open(path, "rb") as f:
            data = bytearray(f.read())
        at = data.find(at_marker)
        at = at if at >= 0 else len(data) // 2
        for i in range(16):
            data[at + i] ^= 0x5A
        write(path + ".damaged", bytes(data))
        return path + ".damaged"

    def tool_says(command, path):
        """The format's own tool's verdict: True when it finds the archive sound."""
        p = subprocess.run(command + [path] if command[-1] != "<" else command[:-1],
                           stdin=open(path, "rb") if command[-1] == "<" else None, capture_output=True)
        return p.returncode == 0

    def rar_says(path):
        """RAR's own check, compared here: the map's CRC-32 in its header against its stored bytes."""
        with open(path, "rb") as f:
            data = f.read()
        header_crc = struct.pack("<I", zlib.crc32(big))
        start = data.find(big[:64]) if data.find(big[:64]) >= 0 else data.find(bytes(a ^ 0x5A for a in big[:64]))
        return header_crc in data and zlib.crc32(data[start:start + len(big)]) == zlib.crc32(big)

    damaged_formats = (
        ("a deflated ZIP", with_tool(["zip", "-qr"], ".zip"), lambda p: tool_says(["unzip", "-tq"], p)),
        ("a stored ZIP", with_tool(["zip", "-qr0"], ".zip"), lambda p: tool_says(["unzip", "-tq"], p)),
        ("a tar.gz", with_tool(["tar", "czf"], ".tgz"), lambda p: tool_says(["gzip", "-t", "<"], p)),
        ("a tar.bz2", with_tool(["tar", "cjf"], ".tbz"), lambda p: tool_says(["bzip2", "-t", "<"], p)),
        ("a tar.xz", with_tool(["tar", "cJf"], ".txz"), lambda p: tool_says(["xz", "-t", "<"], p)),
        ("a tar.zst", with_tool(["tar", "--zstd", "-cf"], ".tzst"), lambda p: tool_says(["zstd", "-tq", "<"], p)),
        ("a 7z", with_tool(["7zz", "a", "-bd", "-bso0"], ".7z"), lambda p: tool_says(["7zz", "t"], p)),
        ("a stored 7z", with_tool(["7zz", "a", "-bd", "-bso0", "-mx0"], ".7z"), lambda p: tool_says(["7zz", "t"], p)),
        ("a RAR 4", lambda p, e: write(p, rar.rar4(e)), rar_says),
        ("a RAR 5", lambda p, e: write(p, rar.rar5(e)), rar_says),
    )
    for what, build, sound in damaged_formats:
        path = os.path.join(root, "checked", what.replace(" ", "-"))
        build(path, entries_of("Racer", racer))
        broken = damaged_copy(path)
        check(f"{what}: the format's own check finds the intact archive sound and the changed one damaged",
              sound(path) and not sound(broken), "")
        fresh_game(game)
        stock = snapshot(game)
        rc, data, err = obrinex("install", broken, "--game", game, "--car", "5", "--sounds", "--json")
        check(f"{what}: damaged, status 1, named with the archive, every stock file as it was and nothing beside",
              rc == 1 and data["done"] is False and any("is damaged" in f["reason"] and broken in f["reason"]
                                                        for f in data["failures"]) and
              without_lock(snapshot(game)) == stock, f"exit {rc}: {data} {err}")
        reasons = [f["reason"] for f in data["failures"]]
        check(f"{what}: each reason one sentence, one line, one full stop at its end",
              all("\n" not in r and r.endswith(".") and not r.endswith("..") for r in reasons), reasons)
        rc, report, err = obrinex("inspect", broken, "--json")
        check(f"{what}: inspect says damaged", rc == 1 and "is damaged" in report["problems"][0], f"{report} {err}")
        rc, data, err = obrinex("install", path, "--game", game, "--car", "5", "--sounds", "--json")
        check(f"{what}: the intact archive installs", rc == 0 and data["done"] and
              snapshot(game)["maps/" + data["plan"][[s.get("from") for s in data["plan"]].index(
                  "package/maps/big.map")]["to"].split("/", 1)[1]] == big, f"exit {rc}: {data} {err}")

    # A damaged descriptor is reported as damaged before any option is judged by what it says.
    path = os.path.join(root, "checked", "setup.zip")
    zip_raw(path, entries_of("", racer), lambda n: n.encode())
    broken = damaged_copy(path, racer["setup.ini"][:20])
    check("a damaged setup.ini: unzip finds it damaged", tool_says(["unzip", "-tq"], path) and
          not tool_says(["unzip", "-tq"], broken), "")
    fresh_game(game)
    stock = snapshot(game)
    rc, data, err = obrinex("install", broken, "--game", game, "--car", "5", "--sounds", "--json")
    check("a damaged setup.ini with --sounds: damaged, status 1, not a usage error about sounds",
          rc == 1 and "is damaged" in data["failures"][0]["reason"] and without_lock(snapshot(game)) == stock,
          f"exit {rc}: {data} {err}")

    # ZIPs whose end record is cut: never read from their local headers.
    path = os.path.join(root, "checked", "whole.zip")
    zip_raw(path, entries_of("", racer), lambda n: n.encode())
    with open(path, "rb") as f:
        whole = f.read()
    for what, cut in (("cut by 5 bytes", whole[:-5]), ("without its end record", whole[:-22]),
                      ("cut in its central directory", whole[:whole.index(b"PK\x01\x02") + 30])):
        path = os.path.join(root, "checked", "cut.zip")
        write(path, cut)
        fresh_game(game)
        stock = snapshot(game)
        rc, data, err = obrinex("install", path, "--game", game, "--car", "5", "--json")
        check(f"a ZIP {what}: unzip finds it damaged, and so does obrinex, writing nothing",
              not tool_says(["unzip", "-tq"], path) and rc == 1 and "is damaged" in data["failures"][0]["reason"] and
              without_lock(snapshot(game)) == stock, f"exit {rc}: {data} {err}")

    # Local headers that the central directory does not name: a file replaced or dropped later.
    def zip_layers(path, local, central):
        """A stored ZIP of the local entries `local` ((name, data) pairs, in order) whose central
        directory names the entries `central` ((index into local, name) pairs)."""
        body, offsets = b"", []
        for name, data in local:
            offsets.append(len(body))
            raw = name.encode()
            body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 0, 0, 0x21, zlib.crc32(data), len(data), len(data),
                                len(raw), 0) + raw + data
        directory = b""
        for index, name in central:
            data, raw = local[index][1], name.encode()
            directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 0, 0, 0x21, zlib.crc32(data),
                                     len(data), len(data), len(raw), 0, 0, 0, 0, 0, offsets[index]) + raw
        write(path, body + directory + struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(central), len(central),
                                                   len(directory), len(body), 0))

    small = [("setup.ini", SETUP), ("models/car.4ds", b"model new"), ("maps/a.map", b"map new")]
    path = os.path.join(root, "checked", "stale.zip")
    zip_layers(path, small + [("maps/a.map", b"map STALE"), ("models/car.4ds", b"model STALE")],
               [(0, "setup.ini"), (1, "models/car.4ds"), (2, "maps/a.map")])
    listed = subprocess.run(["unzip", "-Z1", path], capture_output=True, text=True).stdout.split()
    check("a ZIP with stale local entries after the live ones: they are there, and the directory lists the live ones",
          b"map STALE" in open(path, "rb").read() and listed == ["setup.ini", "models/car.4ds", "maps/a.map"],
          f"{listed}")
    fresh_game(game)
    rc, data, err = obrinex("install", path, "--game", game, "--car", "5", "--json")
    contents = snapshot(game).values()
    check("a ZIP with stale local entries: the central directory's entries are installed, never the stale ones",
          rc == 0 and b"map new" in contents and b"model new" in contents and
          not any(b"STALE" in c for c in contents), f"exit {rc}: {data} {err}")
    path = os.path.join(root, "checked", "dropped.zip")
    zip_layers(path, small, [(0, "setup.ini"), (2, "maps/a.map")])
    rc, report, err = obrinex("inspect", path, "--json")
    check("a ZIP whose model is only in a local header: the package lacks it",
          rc == 1 and any("models\\car.4ds" in p for p in report["problems"]), f"exit {rc}: {report} {err}")
    path = os.path.join(root, "checked", "renamed.zip")
    zip_layers(path, small, [(0, "setup.ini"), (1, "models/car.4ds"), (2, "maps/b.map")])
    fresh_game(game)
    stock = snapshot(game)
    rc, data, err = obrinex("install", path, "--game", game, "--car", "5", "--json")
    check("a ZIP whose local header names another file than its directory: damaged, nothing written",
          rc == 1 and "is damaged" in data["failures"][0]["reason"] and without_lock(snapshot(game)) == stock,
          f"exit {rc}: {data} {err}")

    # A deflated entry whose recorded size is not what its data unpacks to (unzip, which checks
    # only the CRC, passes it): damaged, and the reason that libarchive gives (it ends with a line
    # break of its own) reads as one sentence on one line.
    path = os.path.join(root, "checked", "wrong-size.zip")
    model = os.urandom(1000) + b"a" * 5000
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in small:
            z.writestr(name, model if name == "models/car.4ds" else data)
    body = bytearray(open(path, "rb").read())
    for signature, name_at, size_at, base in ((b"PK\x03\x04", 26, 22, 30), (b"PK\x01\x02", 28, 24, 46)):
        at = body.find(signature)
        while at >= 0:
            length = struct.unpack_from("<H", body, at + name_at)[0]
            if body[at + base:at + base + length] == b"models/car.4ds":
                struct.pack_into("<I", body, at + size_at, len(model) + 7)
            at = body.find(signature, at + 4)
    write(path, bytes(body))
    fresh_game(game)
    stock = snapshot(game)
    rc, data, err = obrinex("install", path, "--game", game, "--car", "5", "--json")
    reason = data["failures"][0]["reason"] if data and data["failures"] else ""
    check("a ZIP whose recorded size differs from its data: damaged, nothing written, its reason one line",
          tool_says(["unzip", "-tq"], path) and rc == 1 and "is damaged" in reason and "\n" not in reason and
          reason.endswith(").") and without_lock(snapshot(game)) == stock, f"exit {rc}: {reason!r} {err}")

    for folder in (home, tmp, cwd):
        check(f"nothing written into {os.path.basename(folder)}", os.listdir(folder) == [], f"{os.listdir(folder)}")

finish("archives")
