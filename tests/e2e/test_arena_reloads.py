"""Shared memory the UI makes is bounded by what it decides: a page that
reads a raw reply and reloads, 60 times, gets one arena for its web process
and page object, not one per document: the UI makes one arena and
allocates one ahead (its timing lines say each), and the arenas the
client's processes hold (mapped or open) stay at one. The system's Shmem,
which other programs on the machine move too, is printed beside it."""

import os
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402
from test_web_process_end import web_processes  # noqa: E402

PAGE = Path(__file__).resolve().parent / "pages" / "reloads" / "play.html"
ARENA = "memfd:talmire-reply-arena"
RELOADS = 60


def shmem_kib():
    for line in Path("/proc/meminfo").read_text().splitlines():
        if line.startswith("Shmem:"):
            return int(line.split()[1])
    return 0


def arenas(pids):
    """The distinct arena memory files `pids` map or hold open, by inode."""
    found = set()
    for pid in pids:
        try:
            for line in Path(f"/proc/{pid}/maps").read_text().splitlines():
                if ARENA in line:
                    found.add(int(line.split()[4]))
            for fd in os.listdir(f"/proc/{pid}/fd"):
                try:
                    if os.readlink(f"/proc/{pid}/fd/{fd}").startswith(ARENA):
                        found.add(os.stat(f"/proc/{pid}/fd/{fd}").st_ino)
                except OSError:
                    pass
        except OSError:
            pass
    return found


class ArenaReloads(unittest.TestCase):
    def test_sixty_reloads_make_no_new_arena(self):
        with harness.Session(window_manager=False, play_page=PAGE) as s:
            env = s.client_env()
            env["TALMIRE_BRIDGE_TRACE"] = "1"
            client = s.launch(env=env)
            first = s.wait_report("loaded", timeout=harness.START_DEADLINE)
            self.assertEqual(first["ok"], "true")
            processes = [client.pid, *web_processes(client.pid)]
            before = arenas(processes)
            shmem = shmem_kib()
            s.raise_flag("reload")
            last = s.wait_report("loaded", where=lambda r: r["n"] == str(RELOADS),
                                 timeout=harness.START_DEADLINE * 4)
            self.assertEqual(last["ok"], "true")
            after = arenas([client.pid, *web_processes(client.pid)])
            print(f"arenas held: {len(before)} before, {len(after)} after {RELOADS} reloads; "
                  f"system Shmem {(shmem_kib() - shmem) / 1024:+.0f} MiB")
            made = [event for side, event, _, _ in harness.parse_trace(client.stderr())
                    if side == "ui" and event in ("arena_create", "arena_warm")]
            print(f"arenas made: {made.count('arena_create')}, allocated ahead: {made.count('arena_warm')}")
            self.assertEqual(made.count("arena_create"), 1)
            self.assertLessEqual(made.count("arena_warm"), 1)
            self.assertEqual(len(before), 1)
            self.assertLessEqual(len(after), 1)
            self.assertEqual(s.reports("error"), [])
            self.assertNotIn("broke the bridge protocol", client.stderr())


if __name__ == "__main__":
    unittest.main(verbosity=2)
