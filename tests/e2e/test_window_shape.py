"""The main window as the user first sees it: start address, title, size,
minimum size, icon, placement and no inspector; then what the user can do to
it. The first class only looks at one client run; each test of the second
class acts on a client of its own, so no test depends on another's order."""

import re

import harness

PROBE = harness.PAGES / "window_probe.html"


def inspector_keys_on(session):
    """A client environment in which the toolkit's own inspector keys are
    on, whatever the desktop's settings say, and open it without asking
    first: settings from a key file in the client's fresh home."""
    settings = session.home / "config" / "glib-2.0" / "settings"
    settings.mkdir(parents=True, exist_ok=True)
    (settings / "keyfile").write_text("[org/gtk/gtk4/settings/debug]\n"
                                      "enable-inspector-keybinding=true\ninspector-warning=false\n")
    env = session.client_env()
    env["GSETTINGS_BACKEND"] = "keyfile"
    return env


class MainWindowShape(harness.SessionTest):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session(window_manager=True, play_page=PROBE)
        s = cls.session
        cls.client = s.launch(env=inspector_keys_on(s))
        cls.window = s.wait_window(cls.client)
        cls.load = s.wait_report("load", timeout=harness.START_DEADLINE)

    def test_first_request_is_the_play_page_with_the_desktop_query(self):
        first = self.session.requests()[0]
        self.assertEqual(first["method"], "GET")
        self.assertEqual(first["path"], harness.START_PATH)

    def test_engine_user_agent(self):
        ua = self.load["ua"]
        self.assertIn("AppleWebKit/", ua)
        self.assertNotIn("TALMIRE", ua)

    def test_title(self):
        out = self.session.xprop(self.window, "_NET_WM_NAME", "WM_NAME")
        self.assertIn('_NET_WM_NAME(UTF8_STRING) = "TALMIRE"', out)

    def test_inner_size_is_the_page_viewport(self):
        self.assertEqual((self.load["w"], self.load["h"]), ("1440", "960"))
        self.assertEqual(self.load["dpr"], "1")

    def test_no_position_asked_for_and_a_minimum_given(self):
        hints = self.session.xprop(self.window, "WM_NORMAL_HINTS")
        self.assertNotIn("specified location", hints)
        self.assertNotIn("maximum size", hints)
        m = re.search(r"program specified minimum size: (\d+) by (\d+)", hints)
        self.assertIsNotNone(m, hints)
        _, _, _, height = self.session.geometry(self.window)
        menu_bar = height - 960
        self.assertEqual((int(m.group(1)), int(m.group(2))), (1024, 720 + menu_bar))

    def test_default_window_icon(self):
        out = self.session.xprop(self.window, "_NET_WM_ICON")
        self.assertIn("Icon (128 x 128)", out)

    def test_inspector_cannot_be_opened(self):
        s = self.session
        s.focus(self.window)
        keys = len(s.reports("key"))
        # The usual inspector keys, the toolkit's two among them (which its
        # settings turned on), then a marker: once the page has seen the
        # marker, the keys before it have been handled.
        for combo in ("ctrl+shift+i", "ctrl+shift+d", "F12", "ctrl+shift+c", "ctrl+shift+k"):
            s.key(self.window, combo)
        s.key(self.window, "x")
        s.wait_report("key", where=lambda r: r["key"] == "x", after=keys)
        seen = [(r["key"].lower(), r["ctrl"], r["shift"]) for r in s.reports("key")[keys:]]
        self.assertIn(("f12", "false", "false"), seen)  # the page got it; nothing took it away
        self.assertIn(("c", "true", "true"), seen)
        # The toolkit's chords are swallowed before the page sees them.
        self.assertNotIn(("i", "true", "true"), seen)
        self.assertNotIn(("d", "true", "true"), seen)
        windows = s.wmctrl("-l", "-p").splitlines()
        mine = [w for w in windows if f" {self.client.pid} " in w]
        self.assertEqual(len(mine), 1, windows)
        self.assertEqual(s.find_windows(".*Inspector.*"), [])


class MainWindowActions(harness.SessionTest):
    """One display and server; a fresh client for each test."""

    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session(window_manager=True, play_page=PROBE)

    def start(self):
        self.client, self.window, _ = self.session.launch_loaded()
        self.addCleanup(self.client.kill)

    def test_minimum_size_holds_and_growing_is_free(self):
        s = self.session
        self.start()
        resizes = len(s.reports("resize"))
        s.xdotool("windowsize", self.window, 600, 400)
        shrunk = s.wait_report("resize", after=resizes)
        self.assertEqual((shrunk["w"], shrunk["h"]), ("1024", "720"))
        resizes = len(s.reports("resize"))
        _, _, _, height = s.geometry(self.window)
        s.xdotool("windowsize", self.window, 1800, 1100)
        grown = s.wait_report("resize", where=lambda r: r["w"] == "1800", after=resizes)
        self.assertEqual(int(grown["h"]), 1100 - (height - 720))



if __name__ == "__main__":
    harness.main()
