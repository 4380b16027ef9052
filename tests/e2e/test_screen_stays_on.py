"""The screen stays on while the game is in front: on a private session bus
with a stand-in for the desktop's session manager, the client holds one
idle inhibition while its window is active, none while it is minimized,
one again when it comes back, and none once it has closed."""

import re
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402

PAGE = Path(__file__).resolve().parent / "pages" / "window_probe.html"
STAND_IN = harness.BUILD_DIR / "talmire-test-session-manager"
IDLE = 8  # the session manager's flag for idle inhibition


class ScreenStaysOn(unittest.TestCase):
    def setUp(self):
        self.s = harness.Session(window_manager=True, play_page=PAGE).__enter__()
        self.addCleanup(self.s.close)
        self.s.spawn("session-manager", [STAND_IN, self.s.session_bus()])
        harness.wait_until(lambda: "ready" in self.lines(), "the stand-in session manager")

    def lines(self):
        return self.s.output("session-manager").splitlines()

    def held(self):
        counts = [int(line.split()[1]) for line in self.lines() if line.startswith("held ")]
        return counts[-1] if counts else 0

    def wait_held(self, n, what):
        harness.wait_until(lambda: self.held() == n, what)

    def test_held_while_active_and_let_go_when_minimized_or_closed(self):
        s = self.s
        client, window, _ = s.launch_loaded()
        s.focus(window)
        self.wait_held(1, "the client to keep the screen on")
        inhibits = [line for line in self.lines() if line.startswith("inhibit ")]
        cookie, flags, app = re.match(r"inhibit (\d+) (\d+) (\S+)", inhibits[-1]).groups()
        self.assertEqual(int(flags) & IDLE, IDLE)
        self.assertEqual(app, "net.talmire.client")

        s.xdotool("windowminimize", window)
        self.wait_held(0, "the client to let go while minimized")
        self.assertIn(f"uninhibit {cookie}", self.lines())

        s.focus(window)
        self.wait_held(1, "the client to keep the screen on again")

        s.wmctrl("-i", "-c", hex(window))
        self.assertEqual(client.wait_exit(), 0, client.stderr())
        self.wait_held(0, "the client to let go once closed")
        # Let go by the client itself, not only by leaving the bus.
        self.assertEqual(len([line for line in self.lines() if line.startswith("uninhibit ")]), 2)


if __name__ == "__main__":
    unittest.main(verbosity=2)
