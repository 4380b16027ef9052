"""A game keeps its pace while its window is minimized: with a real window
manager and a real minimize, the page is told it is hidden, its 16 ms
interval keeps its full rate, its Web Audio context's clock and its music
keep moving, a chime it plays while hidden is heard, its CSS animation
runs, its animation frames pause and come again once the window is back,
and the not-responding notice never shows for the healthy page."""

import statistics

import harness

PAGE = harness.PAGES / "hidden_probe.html"
# Seconds of the page's own reports looked at while hidden.
HIDDEN_SECONDS = 6
# Ticks a second of a 16 ms interval that a game can live with (62 at full
# rate; 1-2 when the engine throttles a hidden page).
MIN_TICKS = 50
# The media element's tone, played in a loop.
TONE_SECONDS = 10


class HiddenWindow(harness.SessionTest):
    """One client, minimized twice: the pace holds the second time too."""

    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session(window_manager=True, play_page=PAGE)
        s = cls.session
        cls.client, cls.window, _ = s.launch_loaded()
        s.focus(cls.window)
        # The player's click starts the sound.
        x, y, width, height = s.geometry(cls.window)
        s.xdotool("mousemove", "--sync", x + width // 2, y + height // 2)
        s.xdotool("click", 1)
        s.wait_report("clicked")
        # Both have begun: the music's clock moves (a media element that has
        # not begun when its page is hidden may be stopped by the engine).
        s.wait_report("pace", where=lambda r: r["audioState"] == "running" and float(r["mediaTime"]) > 0)

    def paces(self, after=0):
        return [r for r in self.session.reports("pace") if int(r["seq"]) >= after]

    def last_seq(self):
        return max((int(r["seq"]) for r in self.session.reports("pace")), default=-1)

    def wait_paces(self, after, count, where, what):
        """`count` reports in a row from seq `after` on that match `where`."""
        def enough():
            run = [r for r in self.paces(after) if where(r)]
            return run[:count] if len(run) >= count else None
        return harness.wait_until(enough, what, timeout=harness.STEP_DEADLINE + 2 * count)

    def minimize_and_restore(self):
        s = self.session
        s.xdotool("windowminimize", self.window)
        first = self.wait_paces(self.last_seq() + 1, 1, lambda r: r["visibility"] == "hidden",
                                "the page to be told it is hidden")[0]
        # From the first whole second hidden on.
        start = int(first["seq"]) + 1
        hidden = self.wait_paces(start, HIDDEN_SECONDS, lambda r: True, f"{HIDDEN_SECONDS} s of reports while hidden")
        self.assertTrue(all(r["visibility"] == "hidden" for r in hidden), hidden)
        rates = [int(r["ticks"]) * 1000 / int(r["ms"]) for r in hidden]
        self.assertGreaterEqual(statistics.median(rates), MIN_TICKS, rates)
        # The page's own time over these reports; what else runs moves at least half as fast.
        wall = sum(int(r["ms"]) for r in hidden[1:]) / 1000
        # CSS animations run on (their clock in ms), animation frames pause.
        animated = (int(hidden[-1]["animation"]) - int(hidden[0]["animation"])) / 1000
        self.assertGreater(animated, wall / 2, (wall, hidden))
        self.assertEqual([int(r["frames"]) for r in hidden[1:]], [0] * (len(hidden) - 1), hidden)
        # Both clocks of the sound move.
        for clock in ("audioTime", "mediaTime"):
            moved = 0.0
            for before, after in zip(hidden, hidden[1:]):
                step = float(after[clock]) - float(before[clock])
                moved += step if step >= 0 else step + TONE_SECONDS  # the tone looped
            self.assertGreater(moved, wall / 2, (clock, wall, hidden))
        self.assertEqual({r["audioState"] for r in hidden}, {"running"})
        self.assertEqual({r["mediaPaused"] for r in hidden}, {"false"})
        # The chime, begun half a second into the hiding, has played most of the time since.
        self.assertEqual(hidden[-1]["chimePaused"], "false", hidden)
        self.assertGreater(float(hidden[-1]["chimeTime"]), wall / 2, (wall, hidden))

        s.focus(self.window)
        self.wait_paces(self.last_seq() + 1, 2, lambda r: r["visibility"] == "visible" and int(r["frames"]) > 0,
                        "animation frames once the window is back")
        self.assertEqual(harness.warned("not_responding_shown", self.client.stderr()), [])
        self.assertEqual(s.reports("sound-error"), [])

    def test_minimized_and_back_twice(self):
        for _ in range(2):
            self.minimize_and_restore()


if __name__ == "__main__":
    harness.main()
