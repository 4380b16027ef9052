"""A game that stops answering is explained: the client's notice comes over
the frozen page, goes by itself when the page answers again, comes once
per hang, Wait hides it for the rest of the hang, and Reload brings the
game back with its bridge working."""

import time

import harness

PAGE = harness.PAGES / "frozen_probe.html"
PAGE_HEIGHT = 960
# How long a hidden notice is watched for coming back within the same hang.
WATCH = 4.0


class NotResponding(harness.SessionTest):
    def setUp(self):
        self.s = self.open_session(window_manager=True, play_page=PAGE)

    def start(self):
        s = self.s
        client, window, load = s.launch_loaded()
        self.client = client
        read = s.wait_report("read", where=lambda r: r["run"] == load["run"], timeout=harness.START_DEADLINE)
        self.assertEqual(read["matches"], "true", read)
        s.focus(window)
        x, y, width, height = s.geometry(window)
        self.corner = (x + 5, y + height - PAGE_HEIGHT + 5)
        # The page has drawn before it hangs: the notice goes over a picture.
        harness.wait_until(lambda: self.corner_colour()[0] == harness.TEST_PAGE_COLOUR, "the page to be drawn", interval=0.5)
        return client, window, load["run"]

    def hang(self, window, key):
        s = self.s
        self.notices = self.notices_shown()
        before = len(s.reports("busy"))
        s.key(window, key)
        s.wait_report("busy", where=lambda r: r["key"] == key, after=before)

    def notices_shown(self):
        return len(harness.warned("not_responding_shown", self.client.stderr()))

    def corner_colour(self):
        shot = self.s.tmp / "notice.png"
        self.s.screenshot(shot)
        return self.s.pixel(shot, *self.corner), shot

    def wait_notice(self, shown):
        def state():
            if shown and self.notices_shown() <= self.notices:
                return None  # not asked for yet
            colour, shot = self.corner_colour()
            return shot if (colour != harness.TEST_PAGE_COLOUR) == shown else None
        return harness.wait_until(state, "the notice to " + ("show" if shown else "go"), interval=0.5)

    def test_the_notice_comes_per_hang_and_goes_when_the_page_answers(self):
        s = self.s
        client, window, run = self.start()
        answering = len(s.reports("answering"))
        self.hang(window, "b")  # busy for 8 s, then answers again
        shot = self.wait_notice(True)
        shot.replace(harness.BUILD_DIR / "not-responding-screenshot.png")
        s.wait_report("answering", after=answering)
        self.wait_notice(False)
        self.assertEqual(self.notices_shown(), 1)

        # A second hang, for ever this time: the notice again; Wait hides it
        # for the rest of the hang.
        self.hang(window, "l")
        self.wait_notice(True)
        s.key(window, "shift+Tab", "space")  # from Reload, which has the focus, to Wait
        self.wait_notice(False)
        deadline = time.monotonic() + WATCH
        while time.monotonic() < deadline:
            self.assertEqual(self.corner_colour()[0], harness.TEST_PAGE_COLOUR, "the notice came back in the same hang")
            time.sleep(0.5)
        self.assertEqual(self.notices_shown(), 2)
        s.key(window, "ctrl+q")  # the frozen page does not hold it
        self.assertEqual(client.wait_exit(), 0, client.stderr())

    def test_reload_brings_the_game_back_with_its_bridge(self):
        s = self.s
        client, window, run = self.start()
        loads = len(s.reports("load"))
        self.hang(window, "l")
        self.wait_notice(True)
        s.key(window, "Return")  # Reload has the focus
        again = s.wait_report("load", after=loads, timeout=harness.START_DEADLINE)
        self.assertEqual(again["path"], harness.START_PATH)
        read = s.wait_report("read", where=lambda r: r["run"] == again["run"], timeout=harness.START_DEADLINE)
        self.assertEqual(read["matches"], "true", read)
        self.wait_notice(False)
        # An end the client asked for is not one to explain (nor one the
        # guard against processes that cannot stay up counts).
        self.assertEqual(harness.warned("web_process_ended", client.stderr()), [])
        s.focus(window)
        s.key(window, "ctrl+q")
        self.assertEqual(client.wait_exit(), 0, client.stderr())


if __name__ == "__main__":
    harness.main()
