"""One instance per desktop session, and no saved data lost without one.
With a session bus a second launch hands over: it ends with status 0, opens
and loads nothing, and the running client shows and raises its window.
Without a bus the second launch finds the site data locked, says the game is
already running and ends with the start-up failure status. Either way every
key the first instance saved (local storage and IndexedDB) is there for the
next start."""

import harness

PROBE = harness.PAGES / "storage_probe.html"
KEYS = "50"


class SecondLaunch(harness.SessionTest):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session(window_manager=True, play_page=PROBE)

    def play_page_loads(self):
        return sum(1 for e in self.session.requests() if e["path"].startswith("/play/"))

    def launch(self, bus, home):
        env = self.session.client_env(home)
        env["DBUS_SESSION_BUS_ADDRESS"] = bus
        return self.session.launch(env=env)

    def twice(self, bus):
        """Runs a first client that saves its keys and launches a second one
        beside it; returns (first window, second client), the first still running."""
        s = self.session
        home = s.new_home()
        stores = len(s.reports("stored"))
        loads = len(s.reports("load"))
        first = self.launch(bus, home)
        self.addCleanup(first.kill)
        window = s.wait_window(first)
        self.assertEqual(s.wait_report("load", after=loads, timeout=harness.START_DEADLINE)["local"], "0")
        self.assertEqual(s.wait_report("stored", after=stores),
                         {"kind": "stored", "local": KEYS, "indexed": KEYS})
        s.xdotool("windowminimize", "--sync", window)
        page_loads = self.play_page_loads()
        second = self.launch(bus, home)
        self.addCleanup(second.kill)
        status = second.wait_exit()
        # The second process loaded nothing.
        self.assertEqual(self.play_page_loads(), page_loads)
        return first, window, second, status, home

    def keys_survive(self, first, window, home, bus):
        s = self.session
        s.focus(window)
        s.key(window, "ctrl+q")
        self.assertEqual(first.wait_exit(), 0, first.stderr())
        loads = len(s.reports("load"))
        again = self.launch(bus, home)
        self.addCleanup(again.kill)
        found = s.wait_report("load", after=loads, timeout=harness.START_DEADLINE)
        self.assertEqual((found["local"], found["indexed"]), (KEYS, KEYS))

    def test_with_a_session_bus_the_second_launch_hands_over(self):
        s = self.session
        bus = s.start_session_bus()
        first, window, second, status, home = self.twice(bus)
        self.assertEqual(status, 0, second.stderr())
        self.assertEqual(second.stderr(), "")
        # The running client shows and raises its window.
        harness.wait_until(lambda: s.find_windows(harness.TITLE) == [window], "the window to show, and no other")
        harness.wait_until(lambda: s.xdotool("getactivewindow").strip() == str(window), "the window to be raised")
        self.keys_survive(first, window, home, bus)

    def test_without_a_bus_the_second_launch_finds_the_game_running(self):
        bus = "unix:path=" + str(self.session.tmp / "no-bus-here")
        first, window, second, status, home = self.twice(bus)
        self.assertEqual(status, 101)
        self.assertRegex(second.stderr(), r"TALMIRE is already running: its site data in .* is in use by another instance")
        self.keys_survive(first, window, home, bus)


if __name__ == "__main__":
    harness.main()
