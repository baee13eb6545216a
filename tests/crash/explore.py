#!/usr/bin/env python3
"""Every state a crash could leave the game folder in, rebuilt from the trace of one run
(obrinex-script's `trace FILE`), and what restore and a fresh installation make of each.

The model of the disk is that of a journaling file system in ordered mode as an application
must assume it, no more (the kernel may give more, but a program cannot count on it):

- An operation is durable once a later flush covers it: the data written to a file (write,
  truncate) by fsync or fdatasync of that file; a name's change (create, mkdir, rename,
  remove) by fsync of the folder that holds the name, of both folders for a rename between
  two; everything by syncfs. sync_file_range only starts the write-back and makes nothing
  durable.
- What is durable is there after a crash, whatever else is lost.
- Data written and not yet flushed may be there whole, cut (a prefix of the write), or not at
  all; ordered mode never shows another file's old blocks, so nothing else.
- A change of a name not yet made durable may or may not have happened, each independently
  of the others: a rename may be lost even though the data it published was flushed, and a
  file whose data was flushed may be absent when the folder entry of its name was not; a
  folder whose mkdir was lost takes everything below it along.
- Files are followed by identity (the inode), not by name, so that data flushed into a
  temporary file is that file's whatever happens to the names around it.

Trying every subset of the operations not yet durable explodes, so each crash point tries a
set that covers the cases that break programs: everything not durable lost; everything kept
(a killed process); each such operation alone lost, each pair of such name changes lost
together, and each such write alone cut, newest first; the data lost but the names kept, and
the other way round; and several prefix cuts of the newest write. States that the runs after
a crash cannot tell apart are tried once: a temporary file counts only by the folder it is in,
since no run reads what an ended run's temporary holds (each removes those of the folders it
writes to, unread), and the lock's bytes, which only name its holder, do not count.
"""
import dataclasses, itertools, json, os, re, shutil, subprocess
from concurrent.futures import ThreadPoolExecutor

DATA_OPS = {"write", "truncate"}
NAME_OPS = {"create", "mkdir", "rename", "remove"}


@dataclasses.dataclass
class Op:
    index: int
    op: str
    path: str = ""  # relative to the game folder, "/" between names
    to: str = ""  # a rename's new name
    offset: int = 0
    data: bytes = b""
    size: int = 0
    inode: int = -1  # the file an operation acts on, as the run saw it

    def describe(self):
        if self.op == "rename":
            return f"#{self.index} rename {self.path} -> {self.to}"
        if self.op == "write":
            return f"#{self.index} write {len(self.data)} bytes at {self.offset} of {self.path}"
        return f"#{self.index} {self.op} {self.path}"


@dataclasses.dataclass(frozen=True)
class State:
    dirs: frozenset
    files: tuple  # ((path, bytes), ...) sorted

    def canonical(self):
        """The state as the runs after a crash can tell it: the temporaries only by the folders
        that hold them, and the lock without its bytes. No run reads an ended run's temporary
        (each removes those of the folders it writes to, unread), and the lock's bytes only name
        its holder."""
        temporaries = frozenset(parent(p) for p, _ in self.files if is_temporary(p))
        return (self.dirs, temporaries,
                tuple((p, b"" if p == LOCK else d) for p, d in self.files if not is_temporary(p)))


def parent(path):
    return path.rsplit("/", 1)[0] if "/" in path else ("" if path else "..")


def relative(host, root):
    rel = os.path.relpath(os.path.normpath(host), os.path.normpath(root))
    return "" if rel == "." else rel.replace(os.sep, "/")


def load_trace(lines, root):
    """The operations of a trace that took place (failed calls left out), paths relative to
    `root`. `lines` are the trace's lines."""
    ops = []
    for line in lines:
        if not line.strip():
            continue
        record = json.loads(line)
        if "errno" in record:
            continue
        kind = record["op"]
        op = Op(index=len(ops), op=kind)
        if kind == "rename":
            op.path, op.to = relative(record["from"], root), relative(record["to"], root)
        elif kind != "syncfs":
            op.path = relative(record["path"], root)
        if kind == "write":
            op.offset, op.data = record["offset"], bytes.fromhex(record["data"])
        if kind == "truncate":
            op.size = record["size"]
        if kind == "writeback":
            continue  # a hint to the kernel, with no effect on what a crash leaves
        ops.append(op)
    return ops


def read_folder(root):
    dirs, files = {""}, {}
    for folder, subdirs, names in os.walk(root):
        rel = relative(folder, root)
        dirs.update((rel + "/" + d).lstrip("/") for d in subdirs)
        for name in names:
            with open(os.path.join(folder, name), "rb") as f:
                files[(rel + "/" + name).lstrip("/")] = f.read()
    return State(frozenset(dirs), tuple(sorted(files.items())))


class _Disk:
    """Names pointing at files (inodes) and the files' bytes, each file's bytes an immutable
    value, so that a copy of the disk is cheap."""

    def __init__(self, initial=None):
        self.dirs, self.names, self.data, self.next_inode = set(), {}, {}, 0
        if initial is not None:
            self.dirs = set(initial.dirs)
            for number, (path, content) in enumerate(initial.files):
                self.names[path] = number
                self.data[number] = bytes(content)
            self.next_inode = len(initial.files)

    def copy(self):
        other = _Disk()
        other.dirs, other.names, other.data = set(self.dirs), dict(self.names), dict(self.data)
        other.next_inode = self.next_inode
        return other

    def apply(self, op, keep=None):
        """Carries out `op`; for a write, only its first `keep` bytes when given."""
        if op.op == "mkdir":
            if parent(op.path) in self.dirs:
                self.dirs.add(op.path)
        elif op.op == "create":
            if parent(op.path) in self.dirs:
                self.names[op.path] = op.inode
                self.data[op.inode] = b""
        elif op.op == "rename":
            if op.path in self.names and parent(op.to) in self.dirs:
                self.names[op.to] = self.names.pop(op.path)
        elif op.op == "remove":
            self.names.pop(op.path, None)
        elif op.op == "write":
            content = self.data.get(op.inode, b"")
            data = op.data if keep is None else op.data[:keep]
            if len(content) < op.offset:
                content += bytes(op.offset - len(content))
            self.data[op.inode] = content[:op.offset] + data + content[op.offset + len(data):]
        elif op.op == "truncate":
            content = self.data.get(op.inode, b"")
            self.data[op.inode] = content[:op.size] + bytes(max(0, op.size - len(content)))

    def state(self):
        files = {path: self.data.get(inode, b"") for path, inode in self.names.items()}
        return State(frozenset(self.dirs), tuple(sorted(files.items())))


def annotate(ops, initial):
    """Gives every operation the file it acts on, replaying the whole run."""
    disk = _Disk(initial)
    for op in ops:
        if op.op == "create":
            op.inode = disk.next_inode
            disk.next_inode += 1
        elif op.op in ("write", "truncate", "flush", "rename", "remove"):
            op.inode = disk.names.get(op.path, -1)
        disk.apply(op)
    return ops


def durable_after(ops):
    """For each operation, the index of the first flush that makes it durable (len(ops) when
    none does): it is durable at every crash point after that flush."""
    never = len(ops)
    result = []
    for i, op in enumerate(ops):
        if op.op in DATA_OPS:
            wanted = [lambda o: o.op == "flush" and o.inode == op.inode]
        elif op.op in NAME_OPS:
            folders = {parent(op.path)} | ({parent(op.to)} if op.op == "rename" else set())
            wanted = [lambda o, f=f: o.op == "flushFolder" and o.path == f for f in folders]
        else:
            result.append(i)  # flushes change nothing themselves
            continue
        at = 0
        for test in wanted:
            found = next((j for j in range(i + 1, len(ops)) if test(ops[j]) or ops[j].op == "syncfs"), never)
            at = max(at, found)
        result.append(at)
    return result


@dataclasses.dataclass
class CrashState:
    k: int  # operations carried out before the crash
    lost: dict  # index of each operation that did not reach the disk -> the bytes of it that did
    label: str  # what was lost, for a set chosen by rule rather than by operation
    state: State

    def texts(self, ops):
        """What the crash lost, as texts."""
        if self.label:
            return [self.label]
        return [ops[i].describe() + (f" (only {n} bytes reached the disk)" if n else " lost")
                for i, n in sorted(self.lost.items(), reverse=True)]


def replay(ops, k, initial=None, lost=None, snapshots=None):
    """The disk after the first k operations but those in `lost` (index -> the bytes of a write
    that reached the disk), starting from the nearest snapshot of the whole run when given."""
    lost = lost or {}
    start = min(lost, default=k)
    disk = snapshots[start].copy() if snapshots else _Disk(initial)
    for i in range(start if snapshots else 0, k):
        if i not in lost:
            disk.apply(ops[i])
        elif ops[i].op == "write" and lost[i] > 0:
            disk.apply(ops[i], keep=lost[i])
    return disk.state()


def snapshots_of(ops, initial):
    """The disk after each prefix of the run, nothing lost: snapshots[i] after ops[:i]."""
    disk = _Disk(initial)
    result = [disk.copy()]
    for op in ops:
        disk.apply(op)
        result.append(disk.copy())
    return result


def states_at(ops, initial, durable, k, snapshots=None, pairs=True):
    """The states tried for a crash after the first k operations, with what each lost."""
    snapshots = snapshots or snapshots_of(ops[:k], initial)
    pending = [i for i in range(k) if (ops[i].op in DATA_OPS or ops[i].op in NAME_OPS) and durable[i] >= k]
    writes = [i for i in pending if ops[i].op == "write" and len(ops[i].data) > 1]
    names = [i for i in pending if ops[i].op in NAME_OPS]
    choices = [("nothing", {}), ("everything not durable", {i: 0 for i in pending})]
    choices.append(("the data not flushed", {i: 0 for i in pending if ops[i].op in DATA_OPS}))
    choices.append(("the names not flushed", {i: 0 for i in names}))
    for i in reversed(pending):
        choices.append(("", {i: 0}))
    for i in reversed(writes):
        choices.append(("", {i: len(ops[i].data) // 2}))
    if writes:
        last = writes[-1]
        size = len(ops[last].data)
        for keep in sorted({1, size // 4, size // 2, 3 * size // 4, size - 1} - {0, size}):
            choices.append(("", {last: keep}))
    if pairs:
        for a, b in itertools.combinations(reversed(names), 2):
            choices.append(("", {a: 0, b: 0}))
    for label, lost in choices:
        yield CrashState(k, lost, label, replay(ops, k, initial, lost, snapshots))


def explore(ops, initial, pairs=True):
    """Every distinct state over all crash points (by its canonical key, in order of first
    appearance), and every state tried as (the crash, the distinct state's key)."""
    durable = durable_after(ops)
    snapshots = snapshots_of(ops, initial)
    distinct, tried = {}, []
    for k in range(len(ops) + 1):
        for crash in states_at(ops, initial, durable, k, snapshots, pairs):
            key = crash.state.canonical()
            tried.append((crash, key))
            distinct.setdefault(key, crash)
    return distinct, tried


# A temporary file of an ended run, whatever its process number.
TEMPORARY = re.compile(r"(^|/)~obx(\d+)-(\d+)\.tmp$")
LOCK = "carchanger/obrinex/lock"
STORE = "carchanger/obrinex/store/"
# A process number no process can have (Linux's limit is 2**22), so that no check ever finds
# a state's temporary owned by a running process that happens to reuse the traced run's number.
DEAD_PID = 2**22 + 1


def is_temporary(path):
    return TEMPORARY.search(path) is not None


def materialize(state, folder):
    for d in sorted(state.dirs, key=len):
        os.makedirs(os.path.join(folder, d), exist_ok=True)
    for path, data in state.files:
        path = TEMPORARY.sub(lambda m: f"{m.group(1)}~obx{DEAD_PID}-{m.group(3)}.tmp", path)
        with open(os.path.join(folder, path), "wb") as f:
            f.write(data)


def outside(state, *prefixes):
    """The files of a state except those below the folders `prefixes`."""
    return {p: d for p, d in state.files if not any(p.startswith(prefix + "/") for prefix in prefixes)}


def differences(expected, actual):
    out = []
    for path in sorted(set(expected) | set(actual)):
        if path not in actual:
            out.append(f"{path} missing")
        elif path not in expected:
            out.append(f"{path} should not be there")
        elif expected[path] != actual[path]:
            out.append(f"{path} differs ({len(actual[path])} bytes, {len(expected[path])} expected)")
    return out


def unfinished(final, state):
    """What a state after a run's last operation lacks of what the run left: every file as the
    run left it (the game's, the backups, the log, the ledger's index), and every content the
    run left in the store. A temporary, the lock's bytes and a content the store no longer needs
    do not count: the next run clears them."""
    def kept(files):
        return {p: d for p, d in files.items() if not is_temporary(p) and p != LOCK and not p.startswith(STORE)}
    problems = differences(kept(dict(final.files)), kept(dict(state.files)))
    store = dict(state.files)
    for path, data in final.files:
        if path.startswith(STORE) and store.get(path) != data:
            problems.append(f"{path} {'differs' if path in store else 'missing'}")
    return problems


def car_list_rows(data):
    """The rows of a car list file (carlist.sav) as (caption, sub-items); None when it is no
    whole car list."""
    def text(at):
        size = int.from_bytes(data[at:at + 2], "little")
        if at + 2 + size > len(data):
            raise ValueError
        return data[at + 2:at + 2 + size], at + 2 + size
    try:
        if data[:3] != b"LVF" or len(data) < 5:
            return None
        count, at, rows = int.from_bytes(data[3:5], "little"), 5, []
        for _ in range(count):
            items = int.from_bytes(data[at:at + 2], "little")
            caption, at = text(at + 6)
            subitems = []
            for _ in range(items):
                item, at = text(at)
                subitems.append(item)
            rows.append((caption, tuple(subitems)))
        return rows if at == len(data) else None
    except ValueError:
        return None


def game_log(state):
    """The replacement log of a state: the car list's rows, and every other file beside it (the
    map lists), temporaries left out."""
    files = {p[len("carchanger/cars/"):]: d for p, d in state.files
             if p.startswith("carchanger/cars/") and not is_temporary(p)}
    listed = files.pop("carlist.sav", None)
    return (car_list_rows(listed) if listed is not None else []), files


@dataclasses.dataclass
class Expected:
    """What every crash state of one run must come back to."""
    stock: State  # the folder before the first installation the ledger knows
    final: State  # the folder the traced run left
    hand: dict  # path -> bytes changed by hand after an installation, which restore leaves without --force
    reinstall: list  # the arguments of `obrinex install` made straight on each state
    reinstalled: dict  # path -> the bytes that installation writes (its plan's copies)
    rows: list  # the catalogue rows it records


class Checker:
    """Checks each crash state: `verify` and `list` read its ledger; `restore --all` gives the
    stock folder and the log as it was before the installations; an installation straight on
    it finishes, and `restore --all` afterwards gives the stock folder again."""

    def __init__(self, obrinex, expected, scratch):
        self.obrinex, self.expected, self.scratch = obrinex, expected, scratch
        self.originals = outside(expected.stock, "carchanger", "install_backup")
        self.log = game_log(expected.stock)
        self.ledgers = {}  # what verify and list made of a ledger, by the index's bytes
        self.reinstalled = {}  # what restore made of a folder an installation left, by the folder
        self.processes = 0

    def run(self, game, *args):
        self.processes += 1
        wait = ["--wait", "0"] if args[0] in ("install", "restore") else []
        p = subprocess.run([self.obrinex, *args, "--game", game, *wait, "--json"], capture_output=True,
                           timeout=120, env={**os.environ, "HOME": self.scratch})
        try:
            answer = json.loads(p.stdout.decode("utf-8", "replace").strip().splitlines()[-1])
        except (ValueError, IndexError):
            answer = None
        return p.returncode, answer, p.stderr.decode("utf-8", "replace").strip()

    def check(self, number, crash):
        """What went wrong for this state; empty when nothing did."""
        game = os.path.join(self.scratch, f"state{number}")
        again = game + "-install"
        materialize(crash.state, game)
        try:
            problems = list(self.ledger_read(game, dict(crash.state.files).get("carchanger/obrinex/ledger.txt")))
            shutil.copytree(game, again, symlinks=True)
            problems += self.restores(game, "restore --all")
            problems += self.installs(again)
            return problems
        finally:
            shutil.rmtree(game, ignore_errors=True)
            shutil.rmtree(again, ignore_errors=True)

    def ledger_read(self, game, index):
        if index not in self.ledgers:
            problems = []
            rc, answer, err = self.run(game, "verify")
            if rc not in (0, 1) or answer is None or "error" in answer:
                problems.append(f"verify cannot read the ledger (exit {rc}): {err[:200]}")
            rc, answer, err = self.run(game, "list")
            if rc not in (0, 1) or answer is None or answer.get("error") is not None:
                problems.append(f"list cannot read the ledger (exit {rc}): {err[:200]}")
            self.ledgers[index] = problems
        return self.ledgers[index]

    def restores(self, game, what):
        """`restore --all` on the folder, and what it did not give back."""
        rc, answer, err = self.run(game, "restore", "--all")
        now = read_folder(game)
        files = outside(now, "carchanger", "install_backup")
        left = sorted(p for p, data in self.expected.hand.items() if files.get(p) == data)
        expected = dict(self.originals, **{p: self.expected.hand[p] for p in left})
        problems = differences(expected, files)
        if rc != (1 if left else 0) and not problems:
            problems.append(f"exit {rc}{' with ' + ', '.join(left) + ' left alone' if left else ''}: {err[:200]}")
        if left and not problems:
            # What was left alone was changed by hand; the ledger still puts it back when told to.
            rc, answer, err = self.run(game, "restore", "--all", "--force")
            now = read_folder(game)
            problems = differences(self.originals, outside(now, "carchanger", "install_backup"))
            what += ", then restore --all --force"
        problems += [f"{p} is a temporary left behind" for p, _ in now.files if is_temporary(p)]
        rows, lists = game_log(now)
        if rows != self.log[0]:
            problems.append(f"the log lists rows {log_ids(rows)}, {log_ids(self.log[0])} expected")
        problems += ["carchanger/cars/" + p for p in differences(self.log[1], lists)]
        if problems:
            return [f"after {what} (exit {rc}{': ' + err[:200] if err else ''}): " + "; ".join(problems)]
        return []

    def installs(self, game):
        """An installation straight on the state, and `restore --all` after it."""
        rc, answer, err = self.run(game, "install", *self.expected.reinstall)
        now = read_folder(game)
        files = dict(now.files)
        problems = [] if rc == 0 and answer and answer.get("done") else [f"exit {rc}: {err[:200]}"]
        problems += [f"{p} {'differs' if p in files else 'missing'}"
                     for p, data in self.expected.reinstalled.items() if files.get(p) != data]
        listed = {item[1] for _, item in game_log(now)[0] if len(item) > 1}
        problems += [f"the log lacks row {row}" for row in self.expected.rows if str(row).encode() not in listed]
        if problems:
            return ["an installation straight on the state: " + "; ".join(problems)]
        # Many states end in the same folder once installed over; the time an installation
        # began, which restore only carries along, does not tell them apart.
        key = without_times(now).canonical()
        if key not in self.reinstalled:
            self.reinstalled[key] = self.restores(game, "an installation straight on the state and restore --all")
        return list(self.reinstalled[key])


def without_times(state):
    """The state with the times of the ledger's installations left out."""
    def index(path, data):
        if path != "carchanger/obrinex/ledger.txt":
            return data
        return b"".join(line for line in data.splitlines(True) if not line.startswith(b"#time "))
    return State(state.dirs, tuple((p, index(p, d)) for p, d in state.files))


def log_ids(rows):
    return "[" + ", ".join((items[1] if len(items) > 1 else b"?").decode("cp1252") for _, items in rows) + "]"


def check_all(distinct, checker, workers=2):
    """The problems of every distinct state that fails, by its key."""
    keys = list(distinct)
    with ThreadPoolExecutor(max_workers=workers) as pool:
        outcomes = list(pool.map(lambda n: checker.check(n, distinct[keys[n]]), range(len(keys))))
    return {key: problems for key, problems in zip(keys, outcomes) if problems}
