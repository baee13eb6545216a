#!/usr/bin/env python3
"""obrinex in the player's language: the language chosen from LANGUAGE, LC_ALL, LC_MESSAGES and
LANG whether or not that locale is generated; help, failures and dry runs in German, English,
Czech and French, with the same JSON in every language; --car by a row's text in any language;
and a package path that does not exist named as such.

Usage: tests/cli/language.py [PATH-TO-obrinex]
"""
import json, os, subprocess, sys, tempfile

from common import check, finish, write

cli = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/obrinex")

# LANG, and words each language must show: the parser's own, a message, a dry run's last line.
LANGUAGES = {
    "de_DE.UTF-8": {"usage": "Aufruf:", "options": "Optionen:", "option": "Die Klänge des Pakets installieren",
                    "nocar": "bezeichnet kein Auto des Katalogs", "header": "ist eine Überschrift oder Leerzeile",
                    "dry": "Probelauf: nichts wurde geschrieben.", "absent": "existiert nicht",
                    "required": "--car wird gebraucht",
                    "lacks": "Dem Paket fehlt maps\\seat.bmp, genannt in Zeile 4 der setup.ini."},
    "cs_CZ.UTF-8": {"usage": "Použití:", "options": "Volby:", "option": "Nainstalovat zvuky balíčku",
                    "nocar": "neoznačuje žádné auto katalogu", "header": "je nadpis nebo prázdný řádek",
                    "dry": "Zkušební běh: nic nebylo zapsáno.", "absent": "neexistuje",
                    "required": "--car je povinné",
                    "lacks": "Balíčku chybí maps\\seat.bmp, uvedený na řádku 4 souboru setup.ini."},
    "fr_FR.UTF-8": {"usage": "Utilisation:", "options": "Options:", "option": "Installer les sons du paquet",
                    "nocar": "ne désigne aucune voiture du catalogue", "header": "est un titre ou une ligne vide",
                    "dry": "Essai à blanc : rien n'a été écrit.", "absent": "n'existe pas",
                    "required": "--car est obligatoire",
                    "lacks": "Il manque au paquet maps\\seat.bmp, nommé à la ligne 4 de setup.ini."},
    "en_US.UTF-8": None, "C": None, "C.UTF-8": None, "xx_YY.UTF-8": None,
}
ENGLISH = {"usage": "Usage:", "options": "Options:", "option": "Install the package's sounds",
           "nocar": "names no car of the catalogue", "header": "is a header or blank row",
           "dry": "Dry run: nothing was written.", "absent": "does not exist", "required": "--car is required",
           "lacks": "The package lacks maps\\seat.bmp, named in line 4 of setup.ini."}

# Row 5 in each catalogue language, spelt as a player might type it.
ROW5 = ["Bolt Ace Coupe (rot)", "  bolt ace coupe (RED) ", "Bolt Ace Coupe (cervené)", "BOLT ACE COUPE (ROUGE)"]


def run(args, lang=None, **variables):
    env = {k: v for k, v in os.environ.items() if k not in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")}
    env["HOME"] = home
    if lang is not None:
        env["LANG"] = lang
    env.update(variables)
    p = subprocess.run([cli, *args], capture_output=True, timeout=120, env=env)
    return p.returncode, p.stdout.decode("utf-8"), p.stderr.decode("utf-8")


def masked(value):
    """A JSON value with its texts for people (reasons, problems, error) left out: its shape."""
    if isinstance(value, dict):
        return {k: ("<text>" if k in ("reason", "error") else
                    ["<text>"] * len(v) if k in ("problems", "warnings") else masked(v)) for k, v in value.items()}
    if isinstance(value, list):
        return [masked(v) for v in value]
    return value


with tempfile.TemporaryDirectory() as root:
    home = os.path.join(root, "home")
    os.makedirs(home)
    pkg, game = os.path.join(root, "pkg"), os.path.join(root, "game")
    write(os.path.join(pkg, "setup.ini"), b"Racer, Ann, a\r\ncar.4ds\r\n\r\nbody.bmp\r\n")
    write(os.path.join(pkg, "models", "car.4ds"), b"new model")
    write(os.path.join(pkg, "maps", "body.bmp"), b"new body")
    write(os.path.join(game, "models", "fordtco04.4ds"), b"stock model")
    missing_pkg = os.path.join(root, "no such folder")
    lacking = os.path.join(root, "lacking")
    write(os.path.join(lacking, "setup.ini"), b"Racer, Ann, a\r\ncar.4ds\r\n\r\nseat.bmp\r\n")
    write(os.path.join(lacking, "models", "car.4ds"), b"new model")

    # The premise of every check below: the machine has none of these locales generated, or the
    # checks would not show that the environment decides. (Skipped where one is generated.)
    locales = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower().split()
    print("language: locales generated:", " ".join(locales))

    jsons = {}
    for lang, words in LANGUAGES.items():
        words = words or ENGLISH
        rc, out, _ = run(["install", "--help"], lang)
        check(f"{lang}: install --help in the language",
              rc == 0 and words["usage"] in out and words["options"] in out and words["option"] in out, out[:300])
        check(f"{lang}: install --help keeps option names", "--dry-run" in out and "--car" in out, out[:300])

        rc, out, err = run(["install", pkg, "--game", game], lang)
        check(f"{lang}: the parser's own error in the language",
              rc == 2 and out == "" and words["required"] in err, f"exit {rc}: {err!r}")

        rc, out, err = run(["install", pkg, "--game", game, "--car", "no such car"], lang)
        check(f"{lang}: a car text naming no row: status 2, in the language",
              rc == 2 and out == "" and words["nocar"] in err and len(err.splitlines()) == 1, f"exit {rc}: {err!r}")

        rc, out, err = run(["install", pkg, "--game", game, "--car", "5", "--dry-run"], lang)
        lines = out.splitlines()
        check(f"{lang}: a dry run's text in the language, step lines starting with would",
              rc == 0 and lines and lines[-1] == words["dry"] and all(l.startswith("would ") for l in lines[:-1])
              and len(lines) > 2, f"exit {rc}: {out!r}")

        # The code page follows the locale's language (Czech reads packages in 1250): given, so that
        # only the language differs.
        same_page = ["--code-page", "1252"]
        for name, args in (("dry run", ["install", pkg, "--game", game, "--car", "5", "--dry-run", "--json"] + same_page),
                           ("usage error", ["install", pkg, "--game", game, "--car", "[--Bolt Ace--]", "--json"]),
                           ("missing package", ["inspect", missing_pkg, "--json"] + same_page),
                           ("lacking package", ["inspect", lacking, "--json"] + same_page),
                           ("ledger", ["list", "--game", game, "--json"])):
            rc, out, err = run(args, lang)
            try:
                data = json.loads(out)
            except ValueError:
                data = None
            jsons.setdefault(name, {})[lang] = (rc, data)

        rc, out, err = run(["inspect", lacking], lang)
        check(f"{lang}: a problem of the package in the language", rc == 1 and words["lacks"] in out,
              f"exit {rc}: {out!r}")
        for command in ("inspect", "install"):
            args = [command, missing_pkg] + (["--game", game, "--car", "5"] if command == "install" else [])
            rc, out, err = run(args, lang)
            check(f"{lang}: {command} names a package path that does not exist as such",
                  rc == 1 and words["absent"] in out + err and missing_pkg in out + err
                  and "setup.ini" not in out + err, f"exit {rc}: {out!r} {err!r}")

    for name, by_lang in jsons.items():
        shapes = {lang: (rc, masked(data)) for lang, (rc, data) in by_lang.items()}
        english = shapes["C"]
        check(f"{name}: one JSON object", english[1] is not None, by_lang["C"])
        check(f"{name}: the same JSON in every language", all(s == english for s in shapes.values()),
              {lang: s for lang, s in shapes.items() if s != english})
    # The premise that the texts for people do follow the language.
    reasons = {lang: by[1]["failures"][0]["reason"] for lang, by in jsons["usage error"].items() if by[1]}
    check("usage error: the JSON reason follows the language",
          reasons.get("de_DE.UTF-8") != reasons.get("C") and LANGUAGES["de_DE.UTF-8"]["header"] in
          reasons.get("de_DE.UTF-8", ""), reasons)
    check("dry run: the JSON is byte for byte the same in every language",
          len({json.dumps(d, sort_keys=True) for _, d in jsons["dry run"].values()}) == 1)

    # The variables' order, end to end.
    order = [({"LANG": "de_DE.UTF-8", "LANGUAGE": "fr:de"}, "Utilisation:"),
             ({"LANG": "C", "LANGUAGE": "de"}, "Usage:"),
             ({"LC_ALL": "C.UTF-8", "LANG": "cs_CZ.UTF-8"}, "Usage:"),
             ({"LC_ALL": "cs_CZ.UTF-8", "LANG": "de_DE.UTF-8"}, "Použití:"),
             ({"LC_MESSAGES": "fr_FR.UTF-8", "LANG": "de_DE.UTF-8"}, "Utilisation:"),
             ({"LANG": "de_DE.UTF-8", "LANGUAGE": "es:it"}, "Usage:")]
    for variables, usage in order:
        rc, out, _ = run(["--help"], None, **variables)
        check(f"{variables}: {usage}", rc == 0 and usage in out, out[:200])

    # --car by its text in each language: the same plan as by its number, in install and restore.
    rc, out, _ = run(["install", pkg, "--game", game, "--car", "5", "--dry-run", "--json"], "C")
    by_number = json.loads(out) if rc == 0 else None
    for given in ROW5:
        rc, out, err = run(["install", pkg, "--game", game, "--car", given, "--dry-run", "--json"], "C")
        check(f"install --car {given!r}: row 5", rc == 0 and json.loads(out) == by_number, f"exit {rc}: {err!r}")
    rc, out, err = run(["install", pkg, "--game", game, "--car", ROW5[2]], "cs_CZ.UTF-8")
    check("install --car by its Czech text installs row 5",
          rc == 0 and "recorded řádek 5: Racer místo Bolt Ace Coupe (rot)" in out, f"exit {rc}: {out!r} {err!r}")
    rc, out, _ = run(["restore", "--game", game, "--car", "5", "--dry-run", "--json"], "C")
    restore_by_number = json.loads(out) if rc == 0 else None
    check("restore --car 5 --dry-run plans the restore", restore_by_number and restore_by_number["plan"],
          restore_by_number)
    for given in ROW5:
        rc, out, err = run(["restore", "--game", game, "--car", given, "--dry-run", "--json"], "C")
        check(f"restore --car {given!r}: row 5", rc == 0 and json.loads(out) == restore_by_number,
              f"exit {rc}: {err!r}")

    # The refusals: a header, a blank row, no row at all; the words' rows suggested.
    for lang, words in (("C", ENGLISH), ("de_DE.UTF-8", LANGUAGES["de_DE.UTF-8"])):
        for command in (["install", pkg], ["restore"]):
            for given, kind in (("[--Bolt Ace--]", "header"), ("  ", "header"), ("Bolt Coupe", "nocar")):
                rc, out, err = run(command + ["--game", game, "--car", given], lang)
                check(f"{lang} {command[0]} --car {given!r}: status 2 saying why",
                      rc == 2 and out == "" and words[kind] in err, f"exit {rc}: {err!r}")
    rc, _, err = run(["install", pkg, "--game", game, "--car", "bolt coupe"], "C")
    check("a text naming no row suggests the rows holding its words",
          "did you mean" in err and "5 Bolt Ace Coupe (red)" in err, err)
    rc, _, err = run(["install", pkg, "--game", game, "--car", "bolt coupe"], "fr_FR.UTF-8")
    check("the suggestions are in the player's language first", "5 Bolt Ace Coupe (rouge)" in err, err)

    # A game folder held by another run: the core's own words in the player's language too.
    import fcntl
    lock_dir = os.path.join(game, "carchanger", "obrinex")
    os.makedirs(lock_dir, exist_ok=True)
    with open(os.path.join(lock_dir, "lock"), "a+b") as held:
        fcntl.flock(held, fcntl.LOCK_EX)  # both kinds, so that either way of locking sees it held
        fcntl.lockf(held, fcntl.LOCK_EX)
        for args, said in ((["install", pkg, "--game", game, "--car", "6", "--wait", "0"],
                            "In diesem Spielordner läuft eine andere Installation. Nichts wurde installiert"),
                           (["restore", "--game", game, "--all", "--wait", "0"],
                            "In diesem Spielordner läuft eine andere Installation. Nichts wurde wiederhergestellt"),
                           (["list", "--game", game], "In diesem Spielordner läuft eine andere Installation")):
            rc, out, err = run(args, "de_DE.UTF-8")
            check(f"a held game folder, {args[0]}: said in German", rc == 1 and said in err, f"exit {rc}: {err!r}")


    # What the core says when something fails, as a player meets it, in each language: the core's
    # English text (with its reason, and what was not done) comes out whole in the language. Each
    # case: its name, the arguments, the expected status, and per language the words that must show
    # on standard output and error together; a fixture made afresh before each run where the run
    # writes.
    held_game, shared_game = os.path.join(root, "held"), os.path.join(root, "shared")
    for folder in (held_game, shared_game):
        write(os.path.join(folder, "models", "fordtco04.4ds"), b"stock model")
    rc, _, err = run(["install", pkg, "--game", held_game, "--car", "5"], "C")
    check("premise: installed into the folder whose file is then changed by hand", rc == 0, err)
    write(os.path.join(held_game, "models", "fordtco14.4ds"), b"changed by hand")
    rc, _, err = run(["install", pkg, "--game", shared_game, "--car", "5"], "C")
    check("premise: installed the car whose map another package shares", rc == 0, err)
    other = os.path.join(root, "other")
    write(os.path.join(other, "setup.ini"), b"Manta, Bo, b\r\ncar.4ds\r\n\r\nbody.bmp\r\n")
    write(os.path.join(other, "models", "car.4ds"), b"other model")
    write(os.path.join(other, "maps", "body.bmp"), b"other body")
    bad_ledger = os.path.join(root, "bad-ledger")
    write(os.path.join(bad_ledger, "carchanger", "obrinex", "ledger.txt"), b"garbage\n")
    bad_log = os.path.join(root, "bad-log")
    write(os.path.join(bad_log, "carchanger", "cars", "carlist.sav"), b"junk\n")
    with open(os.path.join(root, "cut.zip"), "wb") as f:
        f.write(b"PK\x03\x04" + b"\0" * 60)
    tar_gz = subprocess.run(["tar", "czf", "-", "-C", pkg, "."], capture_output=True, check=True).stdout
    with open(os.path.join(root, "cut.tar.gz"), "wb") as f:
        f.write(tar_gz[:len(tar_gz) // 2])

    def fresh_blocked():
        """A game folder whose "carchanger\obrinex" is a file, and one whose maps\body.bmp is a folder."""
        for name in ("blocked", "unwritable"):
            subprocess.run(["rm", "-rf", os.path.join(root, name)], check=True)
            write(os.path.join(root, name, "models", "fordtco04.4ds"), b"stock model")
        write(os.path.join(root, "blocked", "carchanger", "obrinex"), b"a file")
        os.makedirs(os.path.join(root, "unwritable", "maps", "body.bmp"))

    failing = [
        ("a file changed by hand, restore", ["restore", "--game", held_game, "--car", "5", "--dry-run"], 1, None, {
            "C": ["left alone: models/fordtco14.4ds (changed since Obrinex wrote it; --force"],
            "de_DE.UTF-8": ["unberührt gelassen: models/fordtco14.4ds (geändert, seit Obrinex sie schrieb; --force"],
            "cs_CZ.UTF-8": ["ponecháno beze změny: models/fordtco14.4ds (změněno od doby, kdy jej Obrinex zapsal;"],
            "fr_FR.UTF-8": ["laissé tel quel : models/fordtco14.4ds (modifié depuis qu'Obrinex l'a écrit ;"]}),
        ("a missing game folder, restore", ["restore", "--game", os.path.join(root, "nowhere"), "--all"], 1, None, {
            "C": ["Cannot find the game folder \"", "\". Nothing was restored"],
            "de_DE.UTF-8": ["Der Spielordner \"", "\" ist nicht zu finden. Nichts wurde wiederhergestellt"],
            "cs_CZ.UTF-8": ["Složku hry \"", "\" nelze najít. Nic nebylo obnoveno"],
            "fr_FR.UTF-8": ["Le dossier du jeu \"", "\" est introuvable. Rien n'a été restauré"]}),
        ("a missing game folder, verify", ["verify", "--game", os.path.join(root, "nowhere")], 0, None, {
            "C": ["warning: there is no folder"], "de_DE.UTF-8": ["Warnung: es gibt keinen Ordner"],
            "cs_CZ.UTF-8": ["varování: složka"], "fr_FR.UTF-8": ["avertissement"]}),
        ("a damaged ledger, list", ["list", "--game", bad_ledger], 1, None, {
            "C": ["The ledger \"", "\" cannot be read: it does not begin with \"obrinex ledger 1\""],
            "de_DE.UTF-8": ["Das Verzeichnis der Installationen \"", "\" ist nicht lesbar: es beginnt nicht mit \"obrinex"],
            "cs_CZ.UTF-8": ["Evidenci instalací \"", "\" nelze přečíst: nezačíná na \"obrinex"],
            "fr_FR.UTF-8": ["Le registre des installations \"", "\" est illisible : il ne commence pas par \"obrinex"]}),
        ("a damaged replacement log, log", ["log", "--game", bad_log], 1, None, {
            "C": ["\"carlist.sav\" is not a ListView file!"],
            "de_DE.UTF-8": ["\"carlist.sav\" ist keine ListView-Datei!"],
            "cs_CZ.UTF-8": ["\"carlist.sav\" není soubor ListView!"],
            "fr_FR.UTF-8": ["\"carlist.sav\" n'est pas un fichier ListView !"]}),
        ("a ZIP cut short, inspect", ["inspect", os.path.join(root, "cut.zip")], 1, None, {
            "C": ["is damaged: the record that ends its central directory is missing or cut (the file is cut short)."],
            "de_DE.UTF-8": ["ist beschädigt: der Eintrag, der sein Zentralverzeichnis abschließt, fehlt oder ist "
                            "abgeschnitten (die Datei ist zu kurz)."],
            "cs_CZ.UTF-8": ["je poškozený: záznam, který ukončuje jeho centrální adresář, chybí nebo je useknutý"],
            "fr_FR.UTF-8": ["est endommagée : l'enregistrement qui termine son répertoire central manque ou est "
                            "tronqué"]}),
        ("the ledger's folder is a file, install", ["install", pkg, "--game", os.path.join(root, "blocked"),
                                                    "--car", "5"], 1, fresh_blocked, {
            "C": ["Cannot create folder \"", "obrinex\". Cannot create a file when that file already exists. Nothing "
                  "was installed"],
            "de_DE.UTF-8": ["obrinex\" kann nicht angelegt werden. Eine Datei kann nicht angelegt werden, wenn sie "
                            "schon existiert. Nichts wurde installiert"],
            "cs_CZ.UTF-8": ["obrinex\" nelze vytvořit. Soubor nelze vytvořit, pokud již existuje. Nic nebylo "
                            "nainstalováno"],
            "fr_FR.UTF-8": ["Impossible de créer le dossier \"", "Impossible de créer un fichier qui existe déjà. "
                            "Rien n'a été installé"]}),
        ("a file that cannot be written, install", ["install", pkg, "--game", os.path.join(root, "unwritable"),
                                                    "--car", "5"], 1, fresh_blocked, {
            "C": ["failed  copy   package/maps/body.bmp -> maps/body.bmp: Access is denied"],
            "de_DE.UTF-8": ["failed  kopiere package/maps/body.bmp -> maps/body.bmp: Zugriff verweigert"],
            "cs_CZ.UTF-8": ["failed  kopie  package/maps/body.bmp -> maps/body.bmp: Přístup byl odepřen"],
            "fr_FR.UTF-8": ["failed  copie  package/maps/body.bmp -> maps/body.bmp: Accès refusé"]}),
        ("a file another car uses, a dry run", ["install", other, "--game", shared_game, "--car", "6", "--dry-run"],
         0, None, {
            "C": ["shares maps/body.bmp with row 5 (Racer)\n", "would record row 6: Manta in place of Bolt Ace"],
            "de_DE.UTF-8": ["shares maps/body.bmp mit Zeile 5 (Racer)\n", "would Eintrag Zeile 6: Manta anstelle von"],
            "cs_CZ.UTF-8": ["shares maps/body.bmp s řádkem 5 (Racer)\n", "would zápis řádku 6: Manta místo Bolt"],
            "fr_FR.UTF-8": ["shares maps/body.bmp avec la ligne 5 (Racer)\n",
                            "would inscription ligne 6 : Manta à la place de"]}),
        ("a file another car uses, --no-shared", ["install", other, "--game", shared_game, "--car", "6",
                                                  "--no-shared"], 1, None, {
            "C": ["failed: maps/body.bmp: another car uses this file; nothing was installed (--no-shared)"],
            "de_DE.UTF-8": ["maps/body.bmp: ein anderes Auto nutzt diese Datei; es wurde nichts installiert"],
            "cs_CZ.UTF-8": ["maps/body.bmp: tento soubor používá jiné auto; nic nebylo nainstalováno"],
            "fr_FR.UTF-8": ["maps/body.bmp : une autre voiture utilise ce fichier ; rien n'a été installé"]}),
        ("the help's value names", ["install", "--help"], 0, None, {
            "C": ["--game DIR", "--wait SECONDS", "--lang LANG:{", "--package-folder PATH"],
            "de_DE.UTF-8": ["--game ORDNER", "--wait SEKUNDEN", "--lang SPRACHE:{", "--package-folder PFAD"],
            "cs_CZ.UTF-8": ["--game SLOŽKA", "--wait SEKUNDY", "--lang JAZYK:{", "--package-folder CESTA"],
            "fr_FR.UTF-8": ["--game DOSSIER", "--wait SECONDES", "--lang LANGUE:{", "--package-folder CHEMIN"]}),
        ("a code page out of range, inspect", ["inspect", pkg, "--code-page", "1300"], 2, None, {
            "C": ["--code-page: 1300 is no code page from 1250 to 1258"],
            "de_DE.UTF-8": ["--code-page: 1300 ist keine Codepage von 1250 bis 1258"],
            "cs_CZ.UTF-8": ["--code-page: 1300 není kódová stránka od 1250 do 1258"],
            "fr_FR.UTF-8": ["--code-page: 1300 n'est pas une page de code de 1250 à 1258"]}),
        ("a gzip-compressed tar cut short, inspect", ["inspect", os.path.join(root, "cut.tar.gz")], 1, None, {
            "C": ["is damaged: its compressed data is cut short."],
            "de_DE.UTF-8": ["ist beschädigt: seine komprimierten Daten sind abgeschnitten."],
            "cs_CZ.UTF-8": ["je poškozený: jeho komprimovaná data jsou useknutá."],
            "fr_FR.UTF-8": ["est endommagée : ses données compressées sont tronquées."]}),
    ]
    # Last, as it changes the folder: the other car installed over the shared map.
    def shared_over():
        if not os.path.exists(os.path.join(root, "shared-over")):
            rc, _, err = run(["install", other, "--game", shared_game, "--car", "6"], "C")
            check("premise: the other car installed over the shared map", rc == 0, err)
            write(os.path.join(root, "shared-over"), b"")
    failing.append(("a file another car holds now, list", ["list", "--game", shared_game], 0, shared_over, {
        "C": ["now Manta's: maps/body.bmp"],
        "de_DE.UTF-8": ["jetzt von Manta: maps/body.bmp"], "cs_CZ.UTF-8": ["nyní patří Manta: maps/body.bmp"],
        "fr_FR.UTF-8": ["maintenant à Manta : maps/body.bmp"]}))
    for name, args, status, fixture, said in failing:
        for lang, words in said.items():
            if fixture:
                fixture()
            rc, out, err = run(args, lang)
            check(f"{lang}: {name}: status {status}, said in the language",
                  rc == status and all(w in out + err for w in words), f"exit {rc}: {out!r} {err!r}")
            if lang != "C":
                leftover = [w for w in said["C"] if len(w) > 20 and w in out + err]
                check(f"{lang}: {name}: none of the English words left", not leftover, leftover)

finish("language")
