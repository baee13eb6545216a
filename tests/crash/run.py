#!/usr/bin/env python3
"""Crash consistency of installing and restoring: each fixture's run is traced (obrinex-script's
`trace FILE`, obrinex's `--trace FILE`), every state a crash could leave is rebuilt from the
trace (explore.py, whose header states the model), and each must hold:

- after the run's last operation, the run is whole on the disk (what it printed is durable);
- `verify` and `list` read the ledger;
- `restore --all` gives the stock folder back byte for byte, with no temporary anywhere and the
  log as it was before the installations (a file changed by hand is left alone, then put back by
  `restore --all --force`);
- an installation straight on the state finishes, and `restore --all` then gives the stock
  folder again.

Usage: tests/crash/run.py [PATH-TO-obrinex] [PATH-TO-obrinex-script] [FIXTURE...]
Exit status 1 when a state fails; each failure is listed with its crash point and what it lost.
"""
import collections, dataclasses, json, os, resource, shutil, subprocess, sys, tempfile, time, unittest, zipfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import explore  # noqa: E402

cli = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/obrinex")
driver = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "build/bin/obrinex-script")
chosen = set(sys.argv[3:])


def filler(text, size):
    return (text.encode() * (size // len(text) + 1))[:size]


def files_of(names, prefix, size):
    return {name: filler(f"{prefix} {name} ", size) for name in names}


def car_list(*rows):
    """A car list file (carlist.sav) with rows of (caption, catalogue text, row)."""
    def text(value):
        return len(value).to_bytes(2, "little") + value
    out = b"LVF" + len(rows).to_bytes(2, "little")
    for caption, replaced, row in rows:
        out += (2).to_bytes(2, "little") + (0).to_bytes(4, "little") + text(caption) + text(replaced) + text(row)
    return out


SETUP_INI = b"Racer, Ann, a\r\ncar.4ds\r\n\r\nnew.bmp\r\n"
# A package with one model and one map: with its second model name, three copies.
SMALL = {"setup.ini": SETUP_INI, **files_of(["models/car.4ds", "maps/new.bmp"], "small", 3000)}
# The same names with other bytes, and the sounds, for a second installation over the first.
OTHER = {"setup.ini": b"Other, Bob, b\r\ncar.4ds\r\n\r\nnew.bmp\r\n",
         **files_of(["models/car.4ds", "maps/new.bmp", "sounds/horn.wav", "sounds/0.wav"], "other", 2500)}
# The same, its model and map larger than an archive's entries kept in memory on the way.
OTHER_LARGE = {**OTHER, **files_of(["models/car.4ds", "maps/new.bmp"], "other large", 80 * 1024)}
STOCK = files_of(["models/fordtco04.4ds", "models/fordtFor01.4ds", "sounds/fordT_0.wav", "sounds/horn11.wav",
                  "maps/stock.bmp"], "stock", 2000)
# A log row from before the ledger (an older installer): restore leaves it.
OLD_LOG = {"carchanger/cars/carlist.sav": car_list((b"Old Racer", b"Bolt Ace Pickup (darkblue)", b"12")),
           "carchanger/cars/12.txt": b"old.bmp\r\n"}
HAND = {"models/fordtco04.4ds": b"changed by hand\r\n"}
# Three models of rows 5 and 7 with one content.
IDENTICAL = {**STOCK, "models/fordtco14.4ds": STOCK["models/fordtco04.4ds"],
             "models/fordtFor11.4ds": STOCK["models/fordtco04.4ds"]}


@dataclasses.dataclass
class Fixture:
    name: str
    stock: dict  # the game folder before any installation: path -> bytes
    packages: dict  # name -> {path: bytes}; a name ending in .zip becomes a ZIP archive
    traced: list  # obrinex's arguments ({NAME} for a package's path); "wizard" for wizard()'s run
    reinstall: list  # `obrinex install` made straight on each state
    setup: list = dataclasses.field(default_factory=list)  # obrinex runs before the traced one
    hand: dict = dataclasses.field(default_factory=dict)  # written by hand after the setup
    exit: int = 0  # the traced run's exit status
    premise: object = None  # (initial, final, ops) -> what the fixture is meant to try and did not


def has(ops, kind, **fields):
    return any(o.op == kind and all(getattr(o, f) == v for f, v in fields.items()) for o in ops)


def store_files(state):
    return [p for p, _ in state.files if p.startswith(explore.STORE)]


def layers(state):
    ledger = dict(state.files).get("carchanger/obrinex/ledger.txt", b"").decode("cp1252")
    return [line.split(" ", 5) for line in ledger.splitlines() if line.startswith("layer ")]


FIXTURES = [
    Fixture("wizard, 4 or more copies (syncfs), backups",
            {**STOCK, **files_of(["models/fordtco14.4ds", "models/fordTrun.4ds", "install_backup/old.4ds"],
                                 "stock", 3000)},
            {"pkg": {"setup.ini": b"Racer, Ann, a\r\ncar.4ds\r\nextra.4ds\r\nstock.bmp\r\nnew.bmp\r\n",
                     **files_of(["models/car.4ds", "models/extra.4ds", "maps/stock.bmp", "maps/new.bmp",
                                 "sounds/horn.wav", "sounds/0.wav"], "package", 4000)}},
            "wizard", ["{pkg}", "--car", "5", "--sounds"],
            premise=lambda initial, final, ops: [] if has(ops, "syncfs") else ["no syncfs"]),
    Fixture("fewer than 4 copies (fdatasync each), into new game subfolders",
            {"models/fordtco04.4ds": STOCK["models/fordtco04.4ds"]}, {"pkg": SMALL},
            ["install", "{pkg}", "--car", "5"], ["{pkg}", "--car", "5"],
            premise=lambda initial, final, ops:
                (["a syncfs, or no flush of a file"] if has(ops, "syncfs") or not has(ops, "flush") else []) +
                ([] if has(ops, "mkdir", path="maps") else ["no maps folder made"])),
    Fixture("over an existing ledger, store and log", {**STOCK, **OLD_LOG}, {"a": SMALL, "b": OTHER},
            ["install", "{b}", "--car", "5", "--sounds"], ["{b}", "--car", "5", "--sounds"],
            setup=[["install", "{a}", "--car", "7"]],
            premise=lambda initial, final, ops:
                [] if store_files(initial) and len({layer[1] for layer in layers(final)}) == 2 else
                ["no ledger with a store before the run"]),
    Fixture("identical contents kept once", IDENTICAL, {"pkg": SMALL},
            ["install", "{pkg}", "--car", "5", "--car", "7"], ["{pkg}", "--car", "5", "--car", "7"],
            premise=lambda initial, final, ops:
                [] if len(store_files(final)) == 2 and len([x for x in layers(final) if x[4] != "none"]) == 4 else
                [f"store {store_files(final)} for layers {layers(final)}"]),
    Fixture("a ZIP source", STOCK, {"pkg.zip": OTHER},
            ["install", "{pkg.zip}", "--car", "5", "--sounds"], ["{pkg.zip}", "--car", "5", "--sounds"]),
    # Its model and map are too large to be kept in memory on the way: the index pass unpacks them
    # into temporaries in the game folder, which the copies then move beside their targets.
    Fixture("a tar.gz source", STOCK, {"pkg.tar.gz": OTHER_LARGE},
            ["install", "{pkg.tar.gz}", "--car", "5", "--sounds"], ["{pkg.tar.gz}", "--car", "5", "--sounds"],
            premise=lambda initial, final, ops:
                [] if len([o for o in ops if o.op == "create" and "~obx" in o.path]) >= 5 and
                len([o for o in ops if o.op == "rename" and "~obx" in o.path and "/" not in o.path and
                     "/" in o.to]) >= 2 else
                ["the copies were not streamed into temporaries, or the entries unpacked on the way did not "
                 "move from the game folder beside their targets"]),
    Fixture("a ZIP whose last entry is damaged", STOCK, {"damaged.zip": OTHER, "pkg.zip": OTHER},
            ["install", "{damaged.zip}", "--car", "5", "--sounds"], ["{pkg.zip}", "--car", "5", "--sounds"],
            exit=1,
            premise=lambda initial, final, ops:
                [] if [f for f in final.files if f[0] != "carchanger/obrinex/lock"] ==
                [f for f in initial.files if f[0] != "carchanger/obrinex/lock"] and len([o for o in ops if o.op == "create" and "~obx" in o.path]) >= 3 else
                ["the entries before the damaged one were not streamed into temporaries, or the run left a "
                 "change"]),
    Fixture("a second installation over the first on the same row", {**STOCK, **OLD_LOG},
            {"a": SMALL, "b": OTHER},
            ["install", "{b}", "--car", "5", "--sounds"], ["{b}", "--car", "5", "--sounds"],
            setup=[["install", "{a}", "--car", "5"]],
            premise=lambda initial, final, ops:
                [] if {tuple(x[2].split(",")) for x in layers(initial)} == {("5",)} and
                len({x[1] for x in layers(final)}) == 2 else ["not two installations on row 5"]),
    Fixture("restore --car 5 under a later installation's layers", {**STOCK, **OLD_LOG},
            {"a": SMALL, "b": OTHER},
            ["restore", "--car", "5"], ["{b}", "--car", "5", "--sounds"],
            setup=[["install", "{b}", "--car", "5", "--sounds"], ["install", "{a}", "--car", "7"]],
            premise=lambda initial, final, ops:
                [] if explore.game_log(final)[0] == explore.game_log(initial)[0][:1] + explore.game_log(
                    initial)[0][2:] else ["row 5 still in the log"]),
    Fixture("restore --all of one content kept for three files (copied to two, moved to the last)",
            IDENTICAL, {"pkg": SMALL}, ["restore", "--all"], ["{pkg}", "--car", "5"],
            setup=[["install", "{pkg}", "--car", "5", "--car", "7"]],
            premise=lambda initial, final, ops:
                [] if any(o.op == "rename" and o.path.startswith(explore.STORE) for o in ops) and
                sum(o.op == "rename" and o.to.startswith("models/") and not o.path.startswith(explore.STORE)
                    for o in ops) == 2 else ["the content was not copied twice and moved once"]),
    Fixture("restore --all with a file changed by hand", {**STOCK, **OLD_LOG}, {"a": SMALL, "b": OTHER},
            ["restore", "--all"], ["{a}", "--car", "5"],
            setup=[["install", "{a}", "--car", "5"], ["install", "{b}", "--car", "7", "--sounds"]],
            hand=HAND, exit=1,
            premise=lambda initial, final, ops:
                [] if dict(final.files).get("models/fordtco04.4ds") == HAND["models/fordtco04.4ds"] and
                dict(final.files).get("models/fordtFor01.4ds") == STOCK["models/fordtFor01.4ds"] else
                ["the file changed by hand was not left alone, or the rest not restored"]),
    Fixture("restore --all --force with a file changed by hand", {**STOCK, **OLD_LOG},
            {"a": SMALL, "b": OTHER},
            ["restore", "--all", "--force"], ["{a}", "--car", "5"],
            setup=[["install", "{a}", "--car", "5"], ["install", "{b}", "--car", "7", "--sounds"]],
            hand=HAND,
            premise=lambda initial, final, ops:
                [] if dict(final.files).get("models/fordtco04.4ds") == STOCK["models/fordtco04.4ds"] and
                not layers(final) else ["the file changed by hand was not put back"]),
]


def write_tree(root, files):
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def write_package(path, files):
    if path.endswith(".zip"):
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
            for name, data in sorted(files.items()):
                archive.writestr(name, data)
        if os.path.basename(path).startswith("damaged"):
            # The data of the archive's last entry changed in its middle: its CRC-32 fails.
            with zipfile.ZipFile(path) as archive:
                last = max(archive.infolist(), key=lambda i: i.header_offset)
            with open(path, "r+b") as f:
                f.seek(last.header_offset + 30 + len(last.filename) + last.compress_size // 2)
                f.write(b"\x5a" * 4)
    elif path.endswith(".tar.gz"):
        with tempfile.TemporaryDirectory() as folder:
            write_tree(folder, files)
            subprocess.run(["tar", "czf", path, "-C", folder, *sorted(os.listdir(folder))], check=True)
    else:
        write_tree(path, files)


def named(arg, packages):
    """An argument with {NAME} replaced by the path of the package NAME."""
    for name, path in packages.items():
        arg = arg.replace("{" + name + "}", path)
    return arg


def obrinex(game, args, packages, *extra):
    args = [named(a, packages) for a in args]
    p = subprocess.run([cli, *args, "--game", game, "--wait", "0", *extra], capture_output=True, timeout=120)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def wizard(game, package, trace):
    """Row 5 by the wizard over its stock models, the model backup, and the sounds with their
    backup; the run's exit status and output."""
    script = [f"exe {package}/Setup.exe", f"trace {trace}", "start", "click Button2", "click Button5",
              f"type Edit1 {game}/", "select ComboBox1 5", "click RadioButton4", "click Button8",
              "click CheckBox1", "click CheckBox2", "click Button18", "get page"]
    p = subprocess.run([driver], input=("\n".join(script) + "\n").encode(), capture_output=True, timeout=60)
    done = b'"Fertig"' in p.stdout and b"refused" not in p.stdout
    return 0 if done else 1, p.stdout.decode() + p.stderr.decode()


def replayed(ops, initial):
    return explore.replay(ops, len(ops), initial)


def reference(fixture, root, packages):
    """What the installation made straight on each state writes, from one made on the stock
    folder: every file its plan copies (the backups apart, which copy what they find) and the
    map list of each row."""
    game = os.path.join(root, "reference")
    write_tree(game, fixture.stock)
    rc, out, err = obrinex(game, ["install", *fixture.reinstall, "--json"], packages)
    if rc != 0:
        raise RuntimeError(f"the installation on the stock folder failed: {out}{err}")
    plan = [step for step in json.loads(out)["plan"] if step["action"] == "copy"]
    now = dict(explore.read_folder(game).files)
    rows = [int(a) for flag, a in zip(fixture.reinstall, fixture.reinstall[1:]) if flag == "--car"]
    written = {s["to"]: now[s["to"]] for s in plan if not s["to"].startswith("install_backup/")}
    written.update({f"carchanger/cars/{row}.txt": now[f"carchanger/cars/{row}.txt"] for row in rows})
    shutil.rmtree(game)
    return written, rows


def children_cpu():
    """The processor time, user and system, of the ended processes this one started."""
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run_fixture(fixture, root):
    """The fixture's traced run explored and checked: (counts, failures) or a text saying why
    it could not be tried."""
    started, cpu = time.monotonic(), children_cpu()
    packages = {}
    for name, files in fixture.packages.items():
        packages[name] = os.path.join(root, name)
        write_package(packages[name], files)
    game = os.path.join(root, "game")
    write_tree(game, fixture.stock)
    stock = explore.read_folder(game)
    for args in fixture.setup:
        rc, out, err = obrinex(game, args, packages)
        if rc != 0:
            return f"the setup obrinex {' '.join(args)} failed: {out}{err}"
    write_tree(game, fixture.hand)
    initial = explore.read_folder(game)

    trace = os.path.join(root, "trace.jsonl")
    if fixture.traced == "wizard":
        rc, out = wizard(game, packages["pkg"], trace)
    else:
        rc, out, err = obrinex(game, fixture.traced, packages, "--trace", trace)
        out += err
    if rc != fixture.exit:
        return f"the traced run ended with {rc}, not {fixture.exit}: {out}"
    final = explore.read_folder(game)
    with open(trace) as f:
        ops = explore.annotate(explore.load_trace(f, game), initial)
    if replayed(ops, initial) != final:
        return "the trace does not rebuild the folder the run left: an operation was not recorded"
    missed = fixture.premise(initial, final, ops) if fixture.premise else []
    if missed:
        return "the fixture does not try what it is for: " + "; ".join(missed)

    reinstalled, rows = reference(fixture, root, packages)
    expected = explore.Expected(stock, final, fixture.hand, [named(a, packages) for a in fixture.reinstall],
                                reinstalled, rows)
    distinct, tried = explore.explore(ops, initial)
    # A state after the last operation is what the run leaves once it has said it is done.
    unfinished = {}
    for crash, key in tried:
        if crash.k == len(ops):
            problems = explore.unfinished(final, crash.state)
            if problems:
                unfinished[id(crash)] = ["the run is not whole on the disk: " + "; ".join(problems)]
    scratch = os.path.join(root, "scratch")
    os.makedirs(scratch)
    checker = explore.Checker(cli, expected, scratch)
    failed = explore.check_all(distinct, checker)
    shutil.rmtree(scratch, ignore_errors=True)
    counts = {"operations": len(ops), "tried": len(tried), "distinct": len(distinct),
              "failed": len(failed) + len(unfinished), "processes": checker.processes,
              "seconds": time.monotonic() - started, "cpu": children_cpu() - cpu}
    return counts, report(ops, tried, failed, unfinished)


def report(ops, tried, failed, unfinished):
    """Each failure once, by its cause: a run killed at k (nothing lost), or the operations
    whose loss breaks a crash point that the killed run survives (a pair only where neither
    alone does); then the other states. Lines to print."""
    def problems(crash, key):
        return unfinished.get(id(crash)) or failed.get(key)
    broken = {(crash.k, frozenset(crash.lost)) for crash, key in tried if not crash.label and problems(crash, key)}
    killed = {crash.k: problems(crash, key) for crash, key in tried if crash.label == "nothing"}
    causes = collections.defaultdict(list)
    for crash, key in tried:
        if not problems(crash, key):
            continue
        if crash.label == "nothing":
            causes["the run killed (nothing lost)"].append((crash, key))
        elif killed[crash.k]:
            continue
        elif crash.label:
            causes["losing " + crash.label].append((crash, key))
        elif len(crash.lost) == 1 or not any((crash.k, frozenset([i])) in broken for i in crash.lost):
            causes["losing " + " and ".join(t.split(" (only")[0].removesuffix(" lost")
                                            for t in crash.texts(ops))].append((crash, key))
    lines = []
    for cause, crashes in sorted(causes.items(), key=lambda item: min(c.k for c, _ in item[1])):
        points = sorted({c.k for c, _ in crashes})
        first, key = crashes[0]
        last = ops[first.k - 1].describe() if first.k else "none"
        lines.append(f"FAIL {cause}: {len(crashes)} states at k = {points[0]} to {points[-1]}; first at "
                     f"k = {first.k} (the last operation {last}), lost: {'; '.join(first.texts(ops))}")
        lines += [f"     {problem[:600]}" for problem in problems(first, key)]
    return lines


def main():
    model = unittest.TextTestRunner(stream=sys.stdout, verbosity=0).run(
        unittest.defaultTestLoader.loadTestsFromName("explore_test"))
    started = time.monotonic()
    totals = collections.Counter()
    status = 0 if model.wasSuccessful() else 1
    # A folder in memory when there is one: the runs flush a great deal, and no disk need see it.
    base = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
    for fixture in FIXTURES:
        if chosen and fixture.name not in chosen:
            continue
        with tempfile.TemporaryDirectory(dir=base, prefix="obrinex-crash-") as root:
            outcome = run_fixture(fixture, root)
        if isinstance(outcome, str):
            print(f"FAIL {fixture.name}: {outcome}")
            status = 1
            continue
        counts, lines = outcome
        totals.update(counts)
        print(f"{fixture.name}: {counts['operations']} operations, {counts['operations'] + 1} crash points, "
              f"{counts['tried']} states tried, {counts['distinct']} distinct, {counts['failed']} failed, "
              f"{counts['processes']} runs of obrinex, {counts['seconds']:.1f} s "
              f"({counts['cpu']:.1f} s of processor time)")
        for line in lines:
            print("  " + line)
        status = status or (1 if counts["failed"] else 0)
    print(f"all fixtures: {totals['operations']} operations, {totals['tried']} states tried, "
          f"{totals['distinct']} distinct, {totals['failed']} failed, {totals['processes']} runs of obrinex, "
          f"{time.monotonic() - started:.1f} s ({totals['cpu']:.1f} s of processor time)")
    return status


if __name__ == "__main__":
    sys.exit(main())
