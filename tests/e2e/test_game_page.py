"""What a game finds in the client, from a page served with cross-origin
isolation: WebGL 2, WebAssembly, workers, memory shared with workers; a real
click gives fullscreen of the whole screen, pointer lock and running sound;
every way out of fullscreen gives the menu bar back. A page served without
isolation gets no shared memory. (A build for isolated pages gives them
shared memory and shows no page without isolation: test_isolated_pages.py.)"""

import unittest

import harness

PROBE = harness.PAGES / "game_probe.html"
SCREEN = ("1920", "1200")
WINDOWED = ("1440", "960")


def unless_isolated(decorator):
    """`decorator` in a build that is not for isolated pages, nothing in one that is."""
    return (lambda test: test) if harness.ISOLATED else decorator


def probe_of(session):
    return session.wait_report("probe", timeout=harness.START_DEADLINE)


class IsolatedGamePage(harness.SessionTest):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session(window_manager=True, play_page=PROBE, isolate=("/play/",))
        cls.client, cls.window, cls.load = cls.session.launch_loaded()
        cls.probe = probe_of(cls.session)

    def size_after(self, act, fullscreen, size):
        """Does `act` and waits for the page to see `size` with the element
        fullscreen or not."""
        s = self.session
        resizes = len(s.reports("resize"))
        changes = len(s.reports("fullscreen"))
        act()
        want = {"w": size[0], "h": size[1], "fs": "true" if fullscreen else "false"}
        seen = s.wait_report("resize", where=lambda r: r == {"kind": "resize", **want}, after=resizes)
        if fullscreen:
            # The element's change ends after the resize; a page that leaves
            # fullscreen does so once it has it, as a game would.
            s.wait_report("fullscreen", where=lambda r: r["fs"] == "true", after=changes)
        return seen

    def click(self):
        s = self.session
        x, y, width, height = s.geometry(self.window)
        s.xdotool("mousemove", "--sync", x + width // 2, y + height // 2)
        s.xdotool("click", 1)

    def prevent_every_key(self):
        s = self.session
        keys = len(s.reports("key"))
        s.key(self.window, "p")
        s.wait_report("key", where=lambda r: r["key"] == "p" and r["prevented"] == "true", after=keys)

    def test_what_a_game_needs_is_there(self):
        self.assertEqual((self.load["w"], self.load["h"]), WINDOWED)
        self.assertEqual({k: self.probe[k] for k in ("isolated", "webgl2", "wasm", "worker", "gamepads")},
                         {"isolated": "true", "webgl2": "32,64,96,255", "wasm": "42", "worker": "42",
                          "gamepads": "function"})

    # The engine (WebKitGTK 2.50) marks the page isolated but gives it neither
    # the SharedArrayBuffer constructor nor memory shared with a worker, and
    # has no switch for them that stays off for pages without isolation. When
    # this starts to pass in a build that is not for isolated pages, the
    # engine has caught up.
    @unless_isolated(unittest.expectedFailure)
    def test_shared_memory_when_isolated(self):
        self.assertEqual((self.probe["sab"], self.probe["sharedWithWorker"]), ("function", "yes"))

    def test_click_gives_the_whole_screen_the_pointer_and_sound(self):
        s = self.session
        s.focus(self.window)
        self.size_after(self.click, True, SCREEN)
        self.assertEqual(s.wait_report("pointerlock")["locked"], "true")
        audio = s.wait_report("audio")
        self.assertEqual(audio["state"], "running", audio)
        self.assertGreater(float(audio["time"]), 0.2, "the sound's clock moved")  # it stands still when not playing
        self.assertEqual(s.xprop(self.window, "_NET_WM_STATE").count("_NET_WM_STATE_FULLSCREEN"), 1)
        self.assertEqual(s.geometry(self.window)[2:], (1920, 1200))
        # Every way out gives the window, and the page its size, back.
        ways = {
            "Escape": lambda: s.key(self.window, "Escape"),
            "exitFullscreen": lambda: s.key(self.window, "x"),
            "F11": lambda: s.key(self.window, "F11"),
            # The engine keeps Escape for itself, from a page that prevents
            # every key too (last: the page prevents keys from then on).
            "Escape, every key prevented": lambda: (self.prevent_every_key(), s.key(self.window, "Escape")),
        }
        for n, (way, leave) in enumerate(ways.items()):
            with self.subTest(way=way):
                if n > 0:
                    self.size_after(self.click, True, SCREEN)
                self.size_after(leave, False, WINDOWED)
                self.assertNotIn("_NET_WM_STATE_FULLSCREEN", s.xprop(self.window, "_NET_WM_STATE"))

    def test_menu_full_screen_gives_the_page_the_whole_screen_too(self):
        s = self.session
        s.focus(self.window)
        self.size_after(lambda: s.key(self.window, "F11"), False, SCREEN)
        self.size_after(lambda: s.key(self.window, "F11"), False, WINDOWED)


NOT_FOR_ISOLATED = unittest.skipIf(harness.ISOLATED, "a build for isolated pages shows none without isolation")


@NOT_FOR_ISOLATED
class PageWithoutIsolation(harness.SessionTest):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session(window_manager=False, play_page=PROBE)
        cls.client, _, _ = cls.session.launch_loaded()
        cls.probe = probe_of(cls.session)

    def test_no_shared_memory(self):
        self.assertEqual(self.probe["isolated"], "false")
        self.assertEqual(self.probe["sab"], "undefined")
        self.assertNotEqual(self.probe["sharedWithWorker"], "yes")
        # The rest is there all the same.
        self.assertEqual((self.probe["webgl2"], self.probe["wasm"], self.probe["worker"]),
                         ("32,64,96,255", "42", "42"))


@NOT_FOR_ISOLATED
class TheEnginesOnlySwitch(harness.SessionTest):
    """Why the client turns nothing on for shared memory: the engine's one
    switch (a JavaScript engine option, read by every web process from the
    environment) gives it to a page served without isolation too."""

    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session(window_manager=False, play_page=PROBE)
        env = cls.session.client_env()
        env["JSC_useSharedArrayBuffer"] = "1"
        cls.client = cls.session.launch(env=env)
        cls.probe = probe_of(cls.session)

    def test_a_page_without_isolation_gets_shared_memory(self):
        self.assertEqual((self.probe["isolated"], self.probe["sab"], self.probe["sharedWithWorker"]),
                         ("false", "function", "yes"))


if __name__ == "__main__":
    harness.main()
