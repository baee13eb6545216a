#!/usr/bin/env python3
"""One package, two readers of the same report: for a table of packages, what `obrinex inspect`
says is what the wizard (through the script driver) shows of them: the introduction page's car,
author and converter credits, the colour and car variant lists, the page "Advanced"'s choices, the
readme in each language, the error boxes of start-up and the page "Fehler".

Usage: tests/cli/package_report.py [PATH-TO-obrinex] [PATH-TO-obrinex-script]
"""
import json, os, subprocess, sys, tempfile

from common import check, finish, write

cli = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/obrinex")
driver = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "build/bin/obrinex-script")

LANGUAGES = [("deutsch", "RadioButton1"), ("english", "RadioButton2"), ("cesky", "RadioButton3"),
             ("francais", "RadioButton6")]
BITMAP = b"BM" + bytes(12) + b"\x28\0\0\0" + bytes(8) + b"\x01\0\x18\0" + bytes(24)
FILES = {"models/car.4ds": b"M", "maps/a.map": b"A"}
FULL = {**FILES, "setup.ini": "R\xe4cer, Ann \xb7 Bob, ann@x \xb7 bob@x\r\nCar.4ds\r\n\r\nA.MAP\r\n".encode("latin-1"),
        "color/Red.bmp": b"x", "color/blue.bmp": b"x", "color/.hidden": b"x", "color/sub/x.bmp": b"x",
        "cars/low.4ds": b"x", "cars/High.4ds": b"x", "sounds/horn.wav": b"x", "sounds/engine.wav": b"x",
        "readme.txt": b"[English]\r\n2=Hello\r\n[francais]\r\n100=Salut\r\n[deutsch]\r\n1=\r\n101=x\r\n"}
PACKAGES = {
    "the demo's kind": FULL,
    "a side picture": {**FULL, "setup.bmp": BITMAP},
    "a damaged side picture": {**FULL, "setup.bmp": b"BM not really"},
    "the vehicle table only": {**FILES, "setup.ini": b"Racer, Ann, a\r\ncar.4ds\r\n\r\n", "tables/vehicles.bin": b"v"},
    "no line 1": {**FILES, "setup.ini": b"\r\ncar.4ds\r\n\r\n", "cars/low.4ds": b"x"},
    "a credit without the mail's": {**FILES, "setup.ini": b"Racer, Ann \xb7 Bob, a\r\ncar.4ds\r\n\r\n"},
    "missing files": {**FILES, "setup.ini": b"Racer, Ann, a\r\ncar.4ds\r\nx.4ds\r\nb.map\r\n"},
    "an empty line 2": {**FILES, "setup.ini": b"Racer, Ann, a\r\n\r\n\r\na.map\r\n"},
    "no descriptor": {**FILES, "color/Red.bmp": b"x", "cars/low.4ds": b"x"},
    "two lines": {**FILES, "setup.ini": b"Racer, Ann, a\r\ncar.4ds", "color/Red.bmp": b"x"},
    "a map outside": {**FILES, "setup.ini": b"Racer, Ann, a\r\ncar.4ds\r\n\r\n..\\a.map\r\n"},
    "101 maps": {**FILES, "setup.ini": b"Racer, Ann, a\r\ncar.4ds\r\n\r\n" + b"a.map\r\n" * 101},
}


def wizard(package):
    """The wizard's start-up, its introduction page in every language and the page after it."""
    script = [f"exe {package}/Setup.exe", "start", "get page"]
    script += [f"get {name}" for name in ("Label6.Caption", "Label19.Caption", "Label21.Caption",
                                           "Label35.Visible", "Label35.Caption", "Label36.Caption",
                                           "ComboBox2.Items", "ComboBox7.Items")]
    for _, button in LANGUAGES:
        script += [f"click {button}", "click Button2", "get Memo1.Lines", "click Button4"]
    script += ["click Button2", "click Button5", "get CheckBox1.Enabled", "get CheckBox3.Enabled"]
    p = subprocess.run([driver], input=("\n".join(script) + "\n").encode(), capture_output=True, timeout=60)
    lines = [json.loads(line) for line in p.stdout.decode().splitlines()]
    values = [line["value"] for line in lines if "get" in line]
    boxes = [line["text"] for line in lines if line.get("event") == "box" and line["kind"] == "error"]
    page, car, author, email, converted, converter, converter_email, colours, variants = values[:9]
    readme = [key for (key, _), memo in zip(LANGUAGES, values[9:13]) if memo]
    return {"page": page, "boxes": boxes, "car": car, "author": author, "email": email,
            "converter": converter if converted else "", "converterEmail": converter_email if converted else "",
            "colours": colours[1:], "variants": variants[1:], "readme": readme,
            "sounds": values[13], "vehiclesBin": values[14]}


seen = set()  # what the table shows the wizard doing, so that no comparison above is vacuous
with tempfile.TemporaryDirectory() as root:
    for name, files in PACKAGES.items():
        package = os.path.join(root, name.replace(" ", "-").replace("'", ""))
        os.makedirs(package)
        for relative, data in files.items():
            write(os.path.join(package, relative), data)
        p = subprocess.run([cli, "inspect", package, "--json"], capture_output=True, timeout=60)
        report = json.loads(p.stdout)
        shown = wizard(package)
        seen |= {key for key in ("boxes", "converter", "colours", "variants", "readme", "sounds", "vehiclesBin")
                 if shown[key]} | {shown["page"]}
        problems, warnings = report["problems"], report["warnings"]

        check(f"{name}: the error boxes of start-up are the problems and warnings that have one",
              shown["boxes"] == [t for t in problems + warnings if t in shown["boxes"]] and
              all(t in shown["boxes"] for t in warnings), f"{shown['boxes']} {problems} {warnings}")
        # The page "Fehler" opens for a missing descriptor, an empty line 2 or a refused one.
        refused = any(t.startswith(("The package folder holds no", "Line ", "setup.ini lists")) for t in problems)
        check(f"{name}: the page Fehler opens when inspect says the package has no usable descriptor",
              (shown["page"] == "Fehler") == refused, f"{shown['page']} {problems}")
        check(f"{name}: status 1 exactly when a problem is named", p.returncode == (1 if problems else 0),
              f"exit {p.returncode}")
        if report["model"] or report["car"]:
            for field in ("car", "author", "email", "converter", "converterEmail"):
                check(f"{name}: {field} as the introduction page shows it", report[field] == shown[field],
                      f"{report[field]!r} {shown[field]!r}")
            for field in ("colours", "variants"):
                check(f"{name}: the {field} as the wizard's lists offer them", report[field] == shown[field],
                      f"{report[field]} {shown[field]}")
        # Past a descriptor that start-up reads whole, the wizard's later pages are reached.
        if all(t.startswith("The package lacks") for t in problems):
            check(f"{name}: the readme languages as the introduction page shows them",
                  report["readme"] == shown["readme"], f"{report['readme']} {shown['readme']}")
            check(f"{name}: the sounds and the vehicle table as the page Advanced offers them",
                  (bool(report["sounds"]), report["vehiclesBin"]) == (shown["sounds"], shown["vehiclesBin"]),
                  f"{report['sounds']} {report['vehiclesBin']} {shown}")

check("the table shows every part of the report in the wizard",
      seen >= {"boxes", "converter", "colours", "variants", "readme", "sounds", "vehiclesBin", "Fehler", "Sprache"},
      f"{seen}")
finish("inspect")
