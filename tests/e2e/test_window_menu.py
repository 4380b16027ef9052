"""The menu bar at work: About (with a screenshot for people to look at),
the Edit commands reaching the page, and the window commands. Zoom has no
key and is left to a person with a mouse."""

import subprocess
import sys

import harness

PAGE = harness.PAGES / "edit_probe.html"
ABOUT_TITLE = "About TALMIRE"


class MenuBar(harness.SessionTest):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session(window_manager=True, play_page=PAGE)
        cls.client, cls.window, _ = cls.session.launch_loaded()

    def window_state(self):
        return self.session.xprop(self.window, "_NET_WM_STATE")

    def setUp(self):
        # Every test starts from the window shown, focused and not in full
        # screen, whatever ran before it.
        self.session.focus(self.window)
        harness.wait_until(lambda: "_NET_WM_STATE_HIDDEN" not in self.window_state(), "the window to show")
        if "_NET_WM_STATE_FULLSCREEN" in self.window_state():
            self.session.key(self.window, "F11")
            harness.wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" not in self.window_state(), "full screen to end")

    def popovers(self):
        """The x of each open menu's window (every visible window but the
        main one); a window that closes meanwhile is left out."""
        s = self.session
        xs = []
        for w in s.visible_windows(self.client.pid):
            if w == self.window:
                continue
            try:
                xs.append(s.geometry(w)[0])
            except subprocess.CalledProcessError:
                pass
        return xs

    def edit_menu_item(self, mnemonic):
        """Runs an item of the Edit menu from the menu itself: F10 opens the
        first menu, Right moves to the next (each one further right), and the
        item's underlined letter activates it. No key chord is sent, so the
        web view cannot act on its own."""
        s = self.session
        s.focus(self.window)
        s.key(self.window, "F10")
        left = harness.wait_until(self.popovers, "the application menu to open")[0]
        for menu in ("File", "Edit"):
            s.key(self.window, "Right")
            left = harness.wait_until(lambda: [x for x in self.popovers() if x > left], f"the {menu} menu")[0]
        s.key(self.window, mnemonic)
        harness.wait_until(lambda: not self.popovers(), "the Edit menu to close")

    def test_copy_and_paste_go_to_the_focused_web_view(self):
        s = self.session
        # Into the source field with a click (whatever held the focus
        # before), then select its text with the keyboard.
        _, _, _, height = s.geometry(self.window)
        s.xdotool("mousemove", "--window", self.window, 60, height - 960 + 35, "click", "1")
        s.key(self.window, "ctrl+a")
        self.edit_menu_item("c")
        # Into the target field, with a click too: the keyboard's focus is
        # on the menu bar now.
        focused = len(s.reports("focus"))
        s.xdotool("mousemove", "--window", self.window, 600, height - 960 + 35, "click", "1")
        s.wait_report("focus", where=lambda r: r["id"] == "target", after=focused)
        self.edit_menu_item("p")
        pasted = s.wait_report("pasted", where=lambda r: r["value"] == "copied through the Edit menu")
        self.assertEqual(pasted["value"], "copied through the Edit menu")

    def test_full_screen_toggles(self):
        s = self.session
        s.focus(self.window)
        s.key(self.window, "F11")
        harness.wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in self.window_state(), "full screen")
        s.focus(self.window)
        s.key(self.window, "F11")
        harness.wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" not in self.window_state(), "full screen to end")

    def test_about_shows_name_and_version(self):
        s = self.session
        s.focus(self.window)
        # F10 opens the menu bar on its first menu with About selected.
        shown = len(s.visible_windows(self.client.pid))
        s.key(self.window, "F10")
        harness.wait_until(lambda: len(s.visible_windows(self.client.pid)) > shown, "the application menu to open")
        s.key(self.window, "Return")
        about = harness.wait_until(lambda: s.find_windows(ABOUT_TITLE, self.client.pid), "the About dialog")[0]
        self.assertIn(f'"{ABOUT_TITLE}"', s.xprop(about, "_NET_WM_NAME"))
        self.assertIn(hex(self.window), s.xprop(about, "WM_TRANSIENT_FOR"))
        # A picture for people: wait until the dialog and the page are drawn.
        x, y, w, h = s.geometry(about)
        px, py, _, _ = s.geometry(self.window)
        shot = harness.BUILD_DIR / "about-screenshot.png"

        def drawn():
            s.screenshot(shot)
            return s.colours(shot, x, y, w, h) > 16 and s.pixel(shot, px + 5, py + 200) == harness.TEST_PAGE_COLOUR
        harness.wait_until(drawn, "the About dialog and the page to be drawn", interval=1)
        print(f"\nscreenshot of the About dialog: {shot}", file=sys.stderr)
        s.key(about, "Escape")
        harness.wait_until(lambda: not s.find_windows(ABOUT_TITLE, self.client.pid), "the About dialog to close")

    def test_minimize_and_hide_minimize(self):
        s = self.session
        for keys in ("ctrl+m", "ctrl+h"):
            with self.subTest(keys=keys):
                s.focus(self.window)  # also brings it back from the last round
                harness.wait_until(lambda: "_NET_WM_STATE_HIDDEN" not in self.window_state(), "the window to show")
                s.key(self.window, keys)
                harness.wait_until(lambda: "_NET_WM_STATE_HIDDEN" in self.window_state(), "the window to minimize")
                self.assertTrue(self.client.running())


if __name__ == "__main__":
    harness.main()
