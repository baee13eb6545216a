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


def states(*records, k=None, pairs=True):
    ops = explore.annotate(explore.load_trace(trace(*records), "/r"), INITIAL)
    durable = explore.durable_after(ops)
    return list(explore.states_at(ops, INITIAL, durable, len(ops) if k is None else k, pairs=pairs))


def state(files):
    dirs = {""} | {p.rsplit("/", 1)[0] for p in files if "/" in p}
    return explore.State(frozenset(dirs), tuple(sorted(files.items())))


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


    def test_two_name_changes_may_be_lost_while_a_third_is_kept(self):
        records = [{"op": "mkdir", "path": f"/r/{name}"} for name in ("a", "b", "c")]
        wanted = {frozenset({"", "models", "c"})}
        self.assertTrue(wanted <= {s.state.dirs for s in states(*records)})
        # Neither one loss alone nor every loss at once gives it.
        self.assertFalse(wanted <= {s.state.dirs for s in states(*records, pairs=False)})

    def test_the_state_after_the_last_operation_must_hold_what_the_run_left(self):
        kept = "carchanger/obrinex/store/" + "0" * 32
        final = {"models/car.4ds": b"new", "carchanger/cars/carlist.sav": b"LVF", kept: b"old"}
        cases = [
            ("the log's folder lost", {"carchanger/cars/carlist.sav": None}, ["carchanger/cars/carlist.sav missing"]),
            ("the rename over the file lost", {"models/car.4ds": b"old"},
             ["models/car.4ds differs (3 bytes, 3 expected)"]),
            ("the kept content lost", {kept: None}, [kept + " missing"]),
            ("a temporary, the lock's bytes and a content no longer needed",
             {"models/~obx9-1.tmp": b"", "carchanger/obrinex/lock": b"77", "carchanger/obrinex/store/ab": b"x"}, []),
        ]
        for name, change, problems in cases:
            with self.subTest(name):
                crashed = {p: d for p, d in {**final, **change}.items() if d is not None}
                self.assertEqual(explore.unfinished(state(final), state(crashed)), problems)

    def test_states_differing_only_in_their_temporaries_of_a_folder_or_the_lock_are_one(self):
        base = {"models/car.4ds": b"a", "maps/a.bmp": b"m", "carchanger/obrinex/lock": b"12",
                "models/~obx12-0.tmp": b"cut"}
        for same in ({"models/~obx12-0.tmp": b"whole"}, {"carchanger/obrinex/lock": b""},
                     {"models/~obx12-1.tmp": b""}):
            self.assertEqual(state(base).canonical(), state({**base, **same}).canonical(), same)
        for other in ({"models/car.4ds": b"b"}, {"maps/~obx12-1.tmp": b""}, {"models/~obx12-0.tmp": None}):
            changed = {p: d for p, d in {**base, **other}.items() if d is not None}
            self.assertNotEqual(state(base).canonical(), state(changed).canonical(), other)

    def test_car_list_rows(self):
        row = b"\x02\x00" + b"\x00" * 4 + b"\x03\x00Old" + b"\x02\x00ab" + b"\x02\x0012"
        self.assertEqual(explore.car_list_rows(b"LVF\x01\x00" + row), [(b"Old", (b"ab", b"12"))])
        self.assertEqual(explore.car_list_rows(b"LVF\x00\x00"), [])
        self.assertIsNone(explore.car_list_rows(b"LVF\x02\x00" + row))  # a row short
        self.assertIsNone(explore.car_list_rows(b"LVF\x01\x00" + row[:-1]))


if __name__ == "__main__":
    unittest.main()
