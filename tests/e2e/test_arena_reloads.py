"""Shared memory the UI makes is bounded by what it decides: a page that
reads a raw reply and reloads, 60 times, gets one arena for its web process
and page object, not one per document: the UI makes one arena and
allocates one ahead (its timing lines say each), and the arenas the
client's processes hold (mapped or open) stay at one. The system's Shmem,
which other programs on the machine move too, is printed beside it."""

from pathlib import Path

import harness
from processes import memory_file_uses, web_processes

PAGE = harness.PAGES / "reloads" / "play.html"
ARENA = "talmire-reply-arena"
RELOADS = 60


def shmem_kib():
    for line in Path("/proc/meminfo").read_text().splitlines():
        if line.startswith("Shmem:"):
            return int(line.split()[1])
    return 0


def arenas(pids):
    """The distinct arena memory files `pids` map or hold open, by inode."""
    return {inode for pid in pids for inode, _ in memory_file_uses(pid, ARENA)}


class ArenaReloads(harness.SessionTest):
    def test_sixty_reloads_make_no_new_arena(self):
        s = self.open_session(window_manager=False, play_page=PAGE)
        env = s.client_env()
        env["TALMIRE_BRIDGE_TRACE"] = "1"
        client = s.launch(env=env)
        first = s.wait_report("loaded", timeout=harness.START_DEADLINE)
        self.assertEqual(first["ok"], "true")
        before = arenas([client.pid, *web_processes(client.pid)])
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
        self.assertEqual(harness.warned("bridge_protocol_broken", client.stderr()), [])


if __name__ == "__main__":
    harness.main()
