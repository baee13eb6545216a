"""The crash model of explore.py on small hand-written traces."""
import json, unittest

import explore


def trace(*records):
    return [json.dumps({"seq": i, **r}) for i, r in enumerate(records)]


def contents(states, path):
    """What `path` holds in each state: its bytes, or None where it is absent."""
    return {dict(s.state.files).get(path) for s in states}


INITIAL = explore.State(frozenset({"", "models"}), (("models/car.4ds", b"old"),))
# The atomic replacement of a file: a temporary written, then renamed over the file.
REPLACE = [{"op": "create", "path": "/r/models/~t.tmp"},
           {"op": "write", "path": "/r/models/~t.tmp", "offset": 0, "data": b"new data".hex()}]
RENAME = {"op": "rename", "from": "/r/models/~t.tmp", "to": "/r/models/car.4ds"}


def states(*records, k=None):
    ops = explore.annotate(explore.load_trace(trace(*records), "/r"), INITIAL)
    durable = explore.durable_after(ops)
    return list(explore.states_at(ops, INITIAL, durable, len(ops) if k is None else k))


class CrashModel(unittest.TestCase):
    def test_nothing_flushed_the_file_may_be_absent_present_or_cut(self):
        found = states({"op": "create", "path": "/r/models/new.bmp"},
                       {"op": "write", "path": "/r/models/new.bmp", "offset": 0, "data": b"new data".hex()})
        self.assertEqual(contents(found, "models/new.bmp"), {None, b"", b"new data", b"new "} | {
            b"new data"[:n] for n in (1, 2, 6, 7)})

    def test_a_rename_whose_folder_was_not_flushed_may_be_lost_though_its_data_was_flushed(self):
        found = states(*REPLACE, {"op": "flush", "path": "/r/models/~t.tmp", "call": "fdatasync"}, RENAME)
        # Old or new, never the new name with cut data: the data was flushed before the rename.
        self.assertEqual(contents(found, "models/car.4ds"), {b"old", b"new data"})
        self.assertIn(b"new data", contents(found, "models/~t.tmp"))

    def test_an_unflushed_write_published_by_a_rename_may_be_lost_or_cut(self):
        found = states(*REPLACE, RENAME, {"op": "flushFolder", "path": "/r/models/"})
        self.assertTrue({b"", b"new ", b"new data"} <= contents(found, "models/car.4ds"))
        self.assertNotIn(b"old", contents(found, "models/car.4ds"))  # the rename is durable

    def test_data_and_folder_flushed_only_the_new_content(self):
        found = states(*REPLACE, {"op": "flush", "path": "/r/models/~t.tmp", "call": "fdatasync"}, RENAME,
                       {"op": "flushFolder", "path": "/r/models/"})
        self.assertEqual(contents(found, "models/car.4ds"), {b"new data"})
        self.assertEqual(contents(found, "models/~t.tmp"), {None})

    def test_a_lost_folder_takes_what_was_flushed_inside_it(self):
        found = states({"op": "mkdir", "path": "/r/maps"}, {"op": "create", "path": "/r/maps/a.bmp"},
                       {"op": "flushFolder", "path": "/r/maps/"})
        self.assertEqual(contents(found, "maps/a.bmp"), {None, b""})
        found = states({"op": "mkdir", "path": "/r/maps"}, {"op": "flushFolder", "path": "/r/"},
                       {"op": "create", "path": "/r/maps/a.bmp"}, {"op": "flushFolder", "path": "/r/maps/"})
        self.assertEqual(contents(found, "maps/a.bmp"), {b""})

    def test_write_back_started_guarantees_nothing_and_syncfs_everything(self):
        found = states(*REPLACE, {"op": "writeback", "path": "/r/models/~t.tmp"}, RENAME)
        self.assertIn(b"", contents(found, "models/car.4ds"))
        found = states(*REPLACE, RENAME, {"op": "syncfs"})
        self.assertEqual(contents(found, "models/car.4ds"), {b"new data"})

    def test_failed_calls_change_nothing(self):
        found = states({"op": "remove", "path": "/r/models/car.4ds", "errno": 13})
        self.assertEqual(contents(found, "models/car.4ds"), {b"old"})


if __name__ == "__main__":
    unittest.main()
