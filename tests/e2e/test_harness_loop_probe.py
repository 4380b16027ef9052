"""The main loop's probe (test_main_loop and the bench time stalls with it):
a window that stops answering is the worst stall, never left out."""

import harness
from loop_probe import LoopProbe

GIVE_UP = 2.0  # seconds without an answer before the probe stops


class LoopProbeGivesUp(harness.SessionTest):
    def test_a_window_that_never_answers_is_the_worst_stall(self):
        s = self.open_session(window_manager=False, server=False)
        # Nobody answers pings sent to the root window.
        root = int(s._run(["xwininfo", "-root"]).stdout.split("Window id:")[1].split()[0], 16)
        with LoopProbe(s.display, root, give_up=GIVE_UP) as probe:
            harness.wait_until(lambda: probe.missing, "the probe to give up", timeout=GIVE_UP + 60)
        self.assertEqual(probe.count, 1)
        self.assertGreaterEqual(probe.worst, GIVE_UP)


if __name__ == "__main__":
    harness.main()
