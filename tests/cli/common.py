"""What the command line's tests share: counting checks and closing with the runner's line,
writing files, and reading a folder back with its bytes."""
import os
import re
import sys

failures = []
passed = 0


def check(name, condition, detail=""):
    global passed
    if condition:
        passed += 1
    else:
        failures.append(f"{name}: {detail}")


def finish(suite):
    """Prints every failure and the closing line, and ends with the status."""
    for failure in failures:
        print("FAIL", failure)
    print(f"{suite}: {passed} passed, {len(failures)} failed")
    sys.exit(1 if failures else 0)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def snapshot(root, everything=True, blank_times=False):
    """The files below root with their bytes. Without `everything`, the log's and the ledger's
    folder is left out, as restore leaves it; with `blank_times`, the times the ledger records
    of its installations are blanked, since two runs never start in the same second."""
    out = {}
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            if not everything and relative.startswith("carchanger"):
                continue
            with open(path, "rb") as f:
                data = f.read()
            if blank_times and name == "ledger.txt":
                data = re.sub(rb"^(#time \d+) \S+", rb"\1 -", data, flags=re.M)
            out[relative] = data
    return out


def tree(root):
    """Everything below root, folders and links included: a folder as "folder", a link as what
    it names, a file as its bytes; for telling that a command wrote nothing at all."""
    out = {}
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            if os.path.islink(path):
                out[relative] = ("link", os.readlink(path))
            elif os.path.isdir(path):
                out[relative] = "folder"
            else:
                with open(path, "rb") as f:
                    out[relative] = f.read()
    return out
