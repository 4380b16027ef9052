"""A web process that dies mid-session: the window shows the client's own
page saying the game stopped, nothing reloads by itself, Reload (which has
the keyboard focus) loads the start address, and the play page then reads
the whole pack again through the bridge. The UI process is left with the
descriptors it had before."""

import os
import signal
import time

import harness
import processes

PAGE = harness.PAGES / "web_process_end" / "play.html"
HEADING = "The game stopped unexpectedly"


def descriptors(pid):
    """What each open descriptor of `pid` refers to, sorted; process ids in
    /proc paths read as N."""
    return sorted(processes.pid_free(target.split(":")[0]) for target in processes.descriptors(pid).values())


class WebProcessEnd(harness.SessionTest):
    def setUp(self):
        self.s = self.open_session(window_manager=True, play_page=PAGE)

    def wait_pack(self, run):
        pack = self.s.wait_report("pack", where=lambda r: r["run"] == run,
                                  timeout=harness.START_DEADLINE)
        self.assertEqual(pack["failures"], "")
        self.assertEqual(pack["checked"], pack["files"])
        self.assertGreater(int(pack["files"]), 0)

    def kill_web_process(self, client, window):
        """Kills the page's web process; waits for the client's own page."""
        s = self.s
        victims = harness.wait_until(lambda: processes.web_processes(client.pid), "the web process")
        for pid in victims:
            os.kill(pid, signal.SIGKILL)
        s.wait_own_page(window, "the page saying the game stopped")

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

    def play_requests(self):
        return sum(1 for e in self.s.requests() if e["path"].startswith("/play/"))

    def test_a_killed_web_process_is_explained_and_reload_brings_the_game_back(self):
        s = self.s
        began = time.monotonic()
        client, window, load = s.launch_loaded()
        # A reload by itself would ask for the play page sooner than the
        # whole start did: that is how long to watch for one.
        start_took = max(5.0, time.monotonic() - began)
        self.wait_pack(load["run"])
        before = descriptors(client.pid)

        self.kill_web_process(client, window)
        s.focus(window)
        s.key(window, "ctrl+a")
        s.key(window, "ctrl+c")
        # Nothing reloads by itself.
        with self.assertRaises(harness.Timeout, msg="the play page was asked for again"):
            harness.wait_until(lambda: self.play_requests() > 1, "a reload", timeout=start_took)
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
            return [t for t in targets if not processes.memory_monitor(t)]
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
    harness.main()
