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
(a killed process); each such operation alone lost, and each such write alone cut, newest
first; the data lost but the names kept, and the other way round; and several prefix cuts of
the newest write. Identical states are tried once.
"""
import dataclasses, hashlib, json, os, shutil, subprocess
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

    def key(self):
        digest = hashlib.sha256()
        for d in sorted(self.dirs):
            digest.update(b"D" + d.encode() + b"\0")
        for path, data in self.files:
            digest.update(b"F" + path.encode() + b"\0" + hashlib.sha256(data).digest())
        return digest.hexdigest()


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
    """Names pointing at files (inodes) and the files' bytes."""

    def __init__(self, initial):
        self.dirs = set(initial.dirs)
        self.names = {}
        self.data = {}
        for number, (path, content) in enumerate(initial.files):
            self.names[path] = number
            self.data[number] = bytearray(content)
        self.next_inode = len(initial.files)

    def apply(self, op, keep=None):
        """Carries out `op`; for a write, only its first `keep` bytes when given."""
        if op.op == "mkdir":
            if parent(op.path) in self.dirs:
                self.dirs.add(op.path)
        elif op.op == "create":
            if parent(op.path) in self.dirs:
                self.names[op.path] = op.inode
                self.data[op.inode] = bytearray()
        elif op.op == "rename":
            if op.path in self.names and parent(op.to) in self.dirs:
                self.names[op.to] = self.names.pop(op.path)
        elif op.op == "remove":
            self.names.pop(op.path, None)
        elif op.op == "write":
            content = self.data.setdefault(op.inode, bytearray())
            data = op.data if keep is None else op.data[:keep]
            if len(content) < op.offset:
                content.extend(bytes(op.offset - len(content)))
            content[op.offset:op.offset + len(data)] = data
        elif op.op == "truncate":
            content = self.data.setdefault(op.inode, bytearray())
            del content[op.size:]
            content.extend(bytes(op.size - len(content)))

    def state(self):
        files = {path: bytes(self.data[inode]) for path, inode in self.names.items()}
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
    lost: list  # what of them did not reach the disk, as texts
    state: State


def states_at(ops, initial, durable, k):
    """The states tried for a crash after the first k operations, with what each lost."""
    pending = [i for i in range(k) if (ops[i].op in DATA_OPS or ops[i].op in NAME_OPS) and durable[i] >= k]
    writes = [i for i in pending if ops[i].op == "write" and len(ops[i].data) > 1]
    choices = [("nothing", {}), ("everything not durable", {i: 0 for i in pending})]
    choices.append(("the data not flushed", {i: 0 for i in pending if ops[i].op in DATA_OPS}))
    choices.append(("the names not flushed", {i: 0 for i in pending if ops[i].op in NAME_OPS}))
    for i in reversed(pending):
        choices.append((None, {i: 0}))
    for i in reversed(writes):
        choices.append((None, {i: len(ops[i].data) // 2}))
    if writes:
        last = writes[-1]
        size = len(ops[last].data)
        for keep in sorted({1, size // 4, size // 2, 3 * size // 4, size - 1} - {0, size}):
            choices.append((None, {last: keep}))
    for label, lost in choices:
        disk = _Disk(initial)
        for i in range(k):
            if i not in lost:
                disk.apply(ops[i])
            elif ops[i].op == "write" and lost[i] > 0:
                disk.apply(ops[i], keep=lost[i])
        texts = [label] if label else []
        if not label:
            texts = [ops[i].describe() + (f" (only {n} bytes reached the disk)" if n else " lost")
                     for i, n in lost.items()]
        yield CrashState(k, texts, disk.state())


def explore(ops, initial):
    """Every distinct state over all crash points (in order of first appearance), and every
    state tried as (k, what it lost, the distinct state's key)."""
    durable = durable_after(ops)
    distinct, tried = {}, []
    for k in range(len(ops) + 1):
        for crash in states_at(ops, initial, durable, k):
            key = crash.state.key()
            tried.append((k, crash.lost, key))
            distinct.setdefault(key, crash)
    return distinct, tried


def materialize(state, folder):
    for d in sorted(state.dirs, key=len):
        os.makedirs(os.path.join(folder, d), exist_ok=True)
    for path, data in state.files:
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


class Checker:
    """Restores each crash state with `obrinex restore --all`, then installs afresh there."""

    def __init__(self, obrinex, install_args, initial, final, scratch):
        self.obrinex, self.install_args, self.scratch = obrinex, install_args, scratch
        self.originals = outside(initial, "carchanger", "install_backup")
        self.installed = outside(final, "carchanger")
        self.log = {p: d for p, d in outside(final).items() if p.startswith("carchanger/cars/")}
        self.installs = {}  # the outcome of a fresh installation, by the state restore left

    def run(self, *args):
        p = subprocess.run([self.obrinex, *args, "--wait", "0", "--json"], capture_output=True, timeout=120,
                           env={**os.environ, "HOME": self.scratch})
        return p.returncode, p.stderr.decode("utf-8", "replace").strip()

    def check(self, number, crash):
        """What went wrong for this state; empty when nothing did."""
        game = os.path.join(self.scratch, f"state{number}")
        materialize(crash.state, game)
        try:
            rc, err = self.run("restore", "--game", game, "--all")
            restored = read_folder(game)
            problems = differences(self.originals, outside(restored, "carchanger", "install_backup"))
            if problems:
                return [f"after restore --all (exit {rc}{': ' + err[:200] if err else ''}): " + "; ".join(problems)]
            key = restored.key()
            if key not in self.installs:
                rc, err = self.run("install", *self.install_args, "--game", game)
                now = read_folder(game)
                problems = differences(self.installed, outside(now, "carchanger"))
                problems += differences(self.log, {p: d for p, d in outside(now).items()
                                                   if p.startswith("carchanger/cars/")})
                if rc != 0:
                    problems.insert(0, f"exit {rc}: {err[:200]}")
                self.installs[key] = ["a fresh installation afterwards: " + "; ".join(problems)] if problems else []
            return self.installs[key]
        finally:
            shutil.rmtree(game, ignore_errors=True)


def check_all(distinct, checker, workers=2):
    """The problems of every distinct state that fails, by its key."""
    keys = list(distinct)
    with ThreadPoolExecutor(max_workers=workers) as pool:
        outcomes = list(pool.map(lambda n: checker.check(n, distinct[keys[n]]), range(len(keys))))
    return {key: problems for key, problems in zip(keys, outcomes) if problems}
