"""The right-click menu of a game: no menu on the page itself (the engine's
would offer Back, Forward, Stop and Reload), the editing menu in a text
field and over selected text, and none where the page prevents it."""

import time

import harness

PAGE = harness.PAGES / "context_menu_probe.html"
# How long a menu that should not come is given to come anyway: the
# engine's menu shows within a fraction of a second of the page's event.
NO_MENU_WATCH = 3.0


class ContextMenu(harness.SessionTest):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session(window_manager=True, play_page=PAGE)
        cls.client, cls.window, _ = cls.session.launch_loaded()

    def setUp(self):
        self.session.focus(self.window)
        _, _, _, height = self.session.geometry(self.window)
        self.top = height - 960  # the menu bar's height: the page starts there

    def right_click(self, x, y, target):
        s = self.session
        before = len(s.reports("contextmenu"))
        s.xdotool("mousemove", "--window", self.window, x, self.top + y, "click", "3")
        return s.wait_report("contextmenu", where=lambda r: r["target"] == target, after=before)

    def popups(self):
        return [w for w in self.session.visible_windows(self.client.pid) if w != self.window]

    def assert_no_menu(self, shown):
        deadline = time.monotonic() + NO_MENU_WATCH
        while time.monotonic() < deadline:
            self.assertEqual(self.popups(), shown, "a right-click menu came")
            time.sleep(0.2)

    def close_menu(self, shown):
        self.session.key(self.window, "Escape")
        harness.wait_until(lambda: self.popups() == shown, "the menu to close")

    def test_no_menu_on_the_page(self):
        shown = self.popups()
        report = self.right_click(900, 300, "body")
        self.assertEqual(report["prevented"], "false")  # the page let the engine show its menu
        self.assert_no_menu(shown)

    def test_editing_menu_in_a_field_and_over_a_selection(self):
        s = self.session
        shown = self.popups()
        self.right_click(100, 35, "field")
        harness.wait_until(lambda: len(self.popups()) > len(shown), "the field's menu")
        self.close_menu(shown)
        # Select the words, then right-click on them.
        s.xdotool("mousemove", "--window", self.window, 60, self.top + 110, "click", "--repeat", "2", "1")
        self.right_click(60, 110, "words")
        harness.wait_until(lambda: len(self.popups()) > len(shown), "the selection's menu")
        self.close_menu(shown)

    def test_a_page_that_prevents_the_menu_gets_none(self):
        shown = self.popups()
        report = self.right_click(300, 500, "nomenu")
        self.assertEqual(report["prevented"], "true")
        self.assert_no_menu(shown)


if __name__ == "__main__":
    harness.main()
