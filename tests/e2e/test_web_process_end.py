"""A web process that dies mid-session: the window shows the client's own
page saying the game stopped, nothing reloads by itself, Reload (which has
the keyboard focus) loads the start address, and the play page then reads
the whole pack again through the bridge. The UI process is left with the
descriptors it had before."""

import os
import re
import signal
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402

PAGE = Path(__file__).resolve().parent / "pages" / "web_process_end" / "play.html"
STOPPED_PAGE_COLOUR = "srgb(20,24,31)"  # the client's own pages' background
HEADING = "The game stopped unexpectedly"


def descriptors(pid):
    """What each open descriptor of `pid` refers to, sorted; process ids in
    /proc paths read as N."""
    out = []
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}").split(":")[0]
        except OSError:
            continue
        out.append(re.sub(r"^/proc/\d+/", "/proc/N/", target))
    return sorted(out)


def memory_monitor(target):
    """The files the engine's UI process reads memory pressure from: it opens
    them once, when it first watches a web process's memory (statm once a key
    has gone to a web process, which the menu's keys now do first)."""
    return target in ("/proc/meminfo", "/proc/zoneinfo", "/proc/N/cgroup", "/proc/N/statm") or \
        target.startswith("/sys/fs/cgroup/")


def parent_of(pid):
    try:
        with open(f"/proc/{pid}/stat", encoding="utf-8") as stat:
            return int(stat.read().rsplit(")", 1)[1].split()[1])
    except (OSError, ValueError, IndexError):
        return 0


def web_processes(client_pid):
    """The engine's web processes that descend from the client."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/comm", encoding="utf-8") as comm:
                if not comm.read().startswith("WebKitWebProces"):
                    continue
        except OSError:
            continue
        pid = int(entry)
        ancestor = parent_of(pid)
        while ancestor > 1 and ancestor != client_pid:
            ancestor = parent_of(ancestor)
        if ancestor == client_pid:
            found.append(pid)
    return found


class WebProcessEnd(unittest.TestCase):
    def setUp(self):
        self.s = harness.Session(window_manager=True, play_page=PAGE).__enter__()
        self.addCleanup(self.s.close)

    def wait_pack(self, run):
        pack = self.s.wait_report("pack", where=lambda r: r["run"] == run,
                                  timeout=harness.START_DEADLINE)
        self.assertEqual(pack["failures"], "")
        self.assertEqual(pack["checked"], pack["files"])
        self.assertGreater(int(pack["files"]), 0)

    def kill_web_process(self, client, window):
        """Kills the page's web process; waits for the client's own page."""
        s = self.s
        victims = harness.wait_until(lambda: web_processes(client.pid), "the web process")
        for pid in victims:
            os.kill(pid, signal.SIGKILL)
        shot = s.tmp / "stopped.png"
        x, y, _, _ = s.geometry(window)

        def shown():
            s.screenshot(shot)
            return s.pixel(shot, x + 5, y + 200) == STOPPED_PAGE_COLOUR
        harness.wait_until(shown, "the page saying the game stopped", timeout=harness.START_DEADLINE,
                           interval=0.5)

    def reload(self, window, loads):
        """Return activates the button that has the focus; waits for the play
        page to load and read the whole pack. Its 'load' report."""
        s = self.s
        s.focus(window)
        s.key(window, "Return")
        again = s.wait_report("load", after=loads, timeout=harness.START_DEADLINE)
        self.assertEqual(again["path"], harness.START_PATH)
        self.wait_pack(again["run"])
        return again

    def test_a_killed_web_process_is_explained_and_reload_brings_the_game_back(self):
        s = self.s
        client, window, load = s.launch_loaded()
        self.wait_pack(load["run"])
        before = descriptors(client.pid)

        self.kill_web_process(client, window)
        s.focus(window)
        s.key(window, "ctrl+a")
        s.key(window, "ctrl+c")
        # Nothing has reloaded by itself.
        self.assertEqual(len(s.reports("load")), 1)
        self.assertTrue(client.running())
        again = self.reload(window, loads=1)
        s.focus(window)
        s.key(window, "ctrl+v")
        text = s.wait_report("pasted", where=lambda r: r["run"] == again["run"])["value"]
        self.assertIn(HEADING, text)
        self.assertIn("Reload", text)

        # The descriptors are back where they were, but for the engine's
        # memory monitor, which opens its files once and then reads them on
        # its own timer; a second death and reload then leave the rest
        # exactly as the first did.
        def ours(targets):
            return [t for t in targets if not memory_monitor(t)]
        harness.wait_until(lambda: ours(descriptors(client.pid)) == ours(before),
                           "the UI process's descriptors back where they were", timeout=30)
        after_first = descriptors(client.pid)
        self.kill_web_process(client, window)
        self.reload(window, loads=2)
        try:
            harness.wait_until(lambda: ours(descriptors(client.pid)) == ours(after_first),
                               "the UI process's descriptors as after the first reload", timeout=30)
        except harness.Timeout:
            now = ours(descriptors(client.pid))
            first = ours(after_first)
            gained = [t for t in set(now) if now.count(t) > first.count(t)]
            lost = [t for t in set(first) if first.count(t) > now.count(t)]
            self.fail(f"descriptors after the second reload: gained {gained}, lost {lost}")

        s.key(window, "ctrl+q")
        self.assertEqual(client.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
