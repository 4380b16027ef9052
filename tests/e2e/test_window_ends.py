"""How the application ends, and what it ignores: closing the window, the
close-window and quit keys, arguments, and starting without a display."""

import os

import harness

PROBE = harness.PAGES / "window_probe.html"


class Ends(harness.SessionTest):
    """One display and server; a fresh client for each case."""

    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session(window_manager=True, play_page=PROBE)

    def start(self, args=()):
        before = len(self.session.requests())
        client, window, _ = self.session.launch_loaded(args)
        return client, window, before

    def assert_gone(self, client):
        self.assertEqual(client.wait_exit(), 0, client.stderr())
        self.assertEqual(self.session.find_windows(harness.TITLE, client.pid), [])

    def test_each_way_to_close_or_quit_ends_with_0(self):
        s = self.session

        def by_key(keys):
            def press(window):
                s.focus(window)
                s.key(window, keys)
            return press
        ways = {
            # The way a user closes it: through the window manager.
            "the window manager closes the window": lambda window: s.wmctrl("-i", "-c", hex(window)),
            "Close Window (ctrl+w)": by_key("ctrl+w"),
            "Quit (ctrl+q)": by_key("ctrl+q"),
        }
        for way, close in ways.items():
            with self.subTest(way=way):
                client, window, _ = self.start()
                close(window)
                self.assert_gone(client)

    def test_arguments_change_nothing(self):
        for args in (["--help"], ["--version"], ["junk", "-x", "--gtk-debug=all", "--display=:999"],
                     ["https://elsewhere.invalid/"]):
            with self.subTest(args=args):
                client, window, before = self.start(args)
                first = self.session.requests()[before]
                self.assertEqual(first["path"], harness.START_PATH)
                self.assertEqual(client.stdout(), "")
                self.session.focus(window)
                self.session.key(window, "ctrl+q")
                self.assert_gone(client)


class NoDisplay(harness.SessionTest):
    """Without a display the start fails with 101 and one report, and no window."""

    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session(window_manager=False)

    def run_without(self, env_changes):
        session = self.session
        requests = len(session.requests())
        env = session.client_env(display=False)
        env.update(env_changes)
        client = session.launch(env=env)
        status = client.wait_exit()
        return status, client.stderr(), session.requests()[requests:]

    def test_no_display_ends_with_101_and_the_message(self):
        cases = {
            "nothing set": {},
            "a display nobody serves": {"DISPLAY": ":" + str(self.unused_display())},
        }
        for name, changes in cases.items():
            with self.subTest(case=name):
                status, stderr, requests = self.run_without(changes)
                self.assertEqual(status, 101, stderr)
                self.assertRegex(stderr, r"TALMIRE could not start: \S")
                self.assertEqual(requests, [])  # nothing was loaded

    @staticmethod
    def unused_display():
        n = 200
        while os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
            n += 1
        return n


if __name__ == "__main__":
    harness.main()
