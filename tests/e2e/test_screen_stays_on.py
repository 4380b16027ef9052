"""The screen stays on while the game is in front, on every desktop. With
only one of the desktop's ways there (a stand-in service on a private
session bus, or the X server's screen saver extension), the client asks it
while its window is active, lets go while the window is minimized or another
application's window has the focus, asks
again when it comes back, and lets go once it has closed. A service that
answers late or never stalls nothing, and an answer that comes after the
client let go is let go of at once. A desktop with none of them is told so."""

import os
import re
import signal

import harness
from loop_probe import LoopProbe

PAGE = harness.PAGES / "window_probe.html"
OTHER_WINDOW = harness.BUILD_DIR / "talmire-test-drag-source"  # another application's window
STAND_IN = harness.BUILD_DIR / "talmire-test-inhibitor"
SAVER = harness.BUILD_DIR / "talmire-test-screen-saver"
# Each service, and who it is told asks: the application's identifier, the
# window (as the portal names windows) or the application's name.
SERVICES = {
    "session-manager": lambda window: "net.talmire.client",
    "portal": lambda window: f"x11:{window:x}",
    "screensaver": lambda window: "TALMIRE",
}
# Seconds of idle after which the X server's saver comes on, in these tests.
SAVER_TIMEOUT = 2
# A loop that waited for a service's answer would stall for D-Bus's time-out (25 s).
STALL_LIMIT = 5.0


class ScreenStaysOn(harness.SessionTest):
    def open(self, service=None, hold_answers=False, display_args=()):
        s = self.open_session(window_manager=True, play_page=PAGE, display_args=display_args)
        if service is not None:
            argv = [STAND_IN, service, s.session_bus()] + (["--hold-answers"] if hold_answers else [])
            self.stand_in = s.spawn("inhibitor", argv)
            harness.wait_until(lambda: "ready" in self.lines(s), "the stand-in " + service)
        return s

    @staticmethod
    def lines(s):
        return s.output("inhibitor").splitlines()

    def held(self, s):
        counts = [int(line.split()[1]) for line in self.lines(s) if line.startswith("held ")]
        return counts[-1] if counts else 0

    def wait_held(self, s, n, what):
        harness.wait_until(lambda: self.held(s) == n, what)

    def saver(self, s, *args):
        return s._run([str(SAVER), *map(str, args)]).stdout

    def saver_state(self, s):
        """(state, idle ms) of the X server's screen saver."""
        fields = self.saver(s, "query").split()
        return fields[1], int(fields[3])

    def test_each_service_alone(self):
        for service, who in SERVICES.items():
            with self.subTest(service=service):
                s = self.open(service)
                try:
                    self.check_service(s, who)
                finally:
                    s.close()  # the next service's session takes the same port

    def check_service(self, s, who):
        client, window, _ = s.launch_loaded()
        s.focus(window)
        self.wait_held(s, 1, "the client to keep the screen on")
        inhibits = [line for line in self.lines(s) if line.startswith("inhibit ")]
        self.assertEqual(len(inhibits), 1, self.lines(s))
        token, kind, asker = re.match(r"inhibit (\S+) (\S+) (\S+)", inhibits[0]).groups()
        self.assertEqual((kind, asker), ("idle", who(window)))

        s.xdotool("windowminimize", window)
        self.wait_held(s, 0, "the client to let go while minimized")
        self.assertIn(f"release {token}", self.lines(s))

        s.focus(window)
        self.wait_held(s, 1, "the client to keep the screen on again")

        # Another application's window takes the focus, then gives it back.
        other = s.spawn("other-window", [OTHER_WINDOW, PAGE])
        other_window = harness.wait_until(lambda: s.find_windows("drag source", other.pid),
                                          "the other application's window")[0]
        s.focus(other_window)
        self.wait_held(s, 0, "the client to let go while another window has the focus")
        s.focus(window)
        self.wait_held(s, 1, "the client to keep the screen on with the focus back")

        s.wmctrl("-i", "-c", hex(window))
        self.assertEqual(client.wait_exit(), 0, client.stderr())
        self.wait_held(s, 0, "the client to let go once closed")
        # Let go by the client itself, not only by leaving the bus.
        self.assertEqual(len([line for line in self.lines(s) if line.startswith("release ")]), 3)
        self.assertEqual(harness.warned("screen_keeping_unavailable", client.stderr()), [])

    def test_the_x_servers_screen_saver(self):
        s = self.open()
        self.saver(s, "timeout", SAVER_TIMEOUT)
        client, window, _ = s.launch_loaded()

        def stays_off():
            # Idle well past the saver's time-out, as a player with a gamepad is.
            self.saver(s, "reset")
            state, _ = harness.wait_until(
                lambda: (lambda now: now if now[1] >= 2000 * SAVER_TIMEOUT else None)(self.saver_state(s)),
                "the display to be idle past the saver's time-out")
            self.assertEqual(state, "off", "the saver came on while the game was in front")

        def comes_on(what):
            harness.wait_until(lambda: self.saver_state(s)[0] == "on", what)

        s.focus(window)
        stays_off()
        s.xdotool("windowminimize", window)
        comes_on("the saver to come on while the window is minimized")
        s.focus(window)
        stays_off()
        s.wmctrl("-i", "-c", hex(window))
        self.assertEqual(client.wait_exit(), 0, client.stderr())
        comes_on("the saver to come on once the window has closed")
        self.assertEqual(harness.warned("screen_keeping_unavailable", client.stderr()), [])

    def test_a_service_that_answers_late_or_never(self):
        s = self.open("session-manager", hold_answers=True)
        client, window, _ = s.launch_loaded()
        with LoopProbe(s.display, window) as probe:
            s.focus(window)
            harness.wait_until(lambda: "asked" in self.lines(s), "the client to ask")
            # The loop goes on while the answer does not come.
            answered = probe.count
            harness.wait_until(lambda: probe.count >= answered + 50, "the loop to answer pings")
        self.assertLess(probe.worst, STALL_LIMIT)
        self.assertFalse(probe.missing)

        # Let go of while the answer is on its way: when it comes, it is let go of at once.
        s.xdotool("windowminimize", window)
        harness.wait_until(lambda: "_NET_WM_STATE_HIDDEN" in s.xprop(window, "_NET_WM_STATE"), "the window to hide")
        os.kill(self.stand_in.pid, signal.SIGUSR1)
        harness.wait_until(lambda: any(line.startswith("inhibit ") for line in self.lines(s)), "the answer")
        token = [line for line in self.lines(s) if line.startswith("inhibit ")][0].split()[1]
        harness.wait_until(lambda: f"release {token}" in self.lines(s), "the client to let go of the late answer")
        self.assertEqual(self.held(s), 0)
        self.assertTrue(client.running())

    def test_a_desktop_that_offers_nothing_is_told(self):
        # No service on the bus, and an X server without the screen saver extension.
        s = self.open(display_args=("-extension", "MIT-SCREEN-SAVER"))
        client, window, _ = s.launch_loaded()
        s.focus(window)
        harness.wait_until(lambda: harness.warned("screen_keeping_unavailable", client.stderr()),
                           "the client to say so")
        s.xdotool("windowminimize", window)
        s.focus(window)
        s.wmctrl("-i", "-c", hex(window))
        self.assertEqual(client.wait_exit(), 0, client.stderr())
        self.assertEqual(len(harness.warned("screen_keeping_unavailable", client.stderr())), 1)


if __name__ == "__main__":
    harness.main()
