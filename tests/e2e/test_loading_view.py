"""The loading view and the limit on a silent server: while the play page
is on its way the window shows the client's own dark loading view and no
white; a server that never answers is given up on after the limit (the
test client's: a few seconds) with the failed-start page, whose Try again
loads the page once the server answers; an answer that has begun to arrive
is not cut off."""

import socket
import sys
import threading
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402

PAGE = Path(__file__).resolve().parent / "pages" / "paste_probe.html"
QUIET_CLIENT = harness.BUILD_DIR / "talmire-test-quiet-server-client"
QUIET_LIMIT = 4  # seconds: the test client's limit (tests/e2e/CMakeLists.txt)
# Seconds the server keeps the play page back: on a loaded machine the
# client's own start eats into a shorter wait before the first picture.
DELAY = 8
LOADING_COLOUR = "srgb(15,18,23)"
FAILURE_PAGE_COLOUR = "srgb(20,24,31)"
PAGE_HEIGHT = 960
UNDRAWN = ("srgb(0,0,0)", "gray(0)")  # a window not drawn yet, as Xvfb shows it


def white_share(session, image, x, y, width, height):
    """The share of pure white (within 3%) pixels in a region of a screenshot."""
    out = session._run(["convert", str(image), "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                        "-fuzz", "3%", "-fill", "black", "+opaque", "white", "-fill", "white",
                        "-opaque", "white", "-colorspace", "gray", "-format", "%[fx:mean]", "info:"]).stdout
    return float(out.strip())


class SilentServer:
    """Takes connections on the game host's port and never sends a byte."""

    def __init__(self, port):
        self.listeners = []
        self.held = []
        self.open = True
        for family, host in ((socket.AF_INET, "127.0.0.1"), (socket.AF_INET6, "::1")):
            try:
                s = socket.socket(family, socket.SOCK_STREAM)
                s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                s.bind((host, port))
                s.listen(16)
                s.settimeout(0.2)
            except OSError:
                continue
            self.listeners.append(s)
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        while self.open:
            for listener in self.listeners:
                try:
                    conn, _ = listener.accept()
                except OSError:
                    continue
                self.held.append(conn)

    def close(self):
        if not self.open:
            return
        self.open = False
        self.thread.join(timeout=30)
        for s in self.listeners + self.held:
            s.close()
        harness.wait_until(lambda: harness.port_free(harness.DEV_PORT), "the port to be free")


class Loading(unittest.TestCase):
    def session(self, **kwargs):
        s = harness.Session(window_manager=True, play_page=PAGE, **kwargs).__enter__()
        self.addCleanup(s.close)
        return s

    def content(self, s, window):
        x, y, width, height = s.geometry(window)
        return x, y + height - PAGE_HEIGHT, width, PAGE_HEIGHT

    def test_a_slow_server_shows_the_loading_view_and_no_white(self):
        s = self.session(server_args=("--play-delay", DELAY))
        client = s.launch()
        window = s.wait_window(client)
        shots = 0
        shot = s.tmp / "loading.png"
        while not s.reports("load"):
            # The window alone (its menu bar, then the content), which is quicker to take.
            _, _, width, whole = s.geometry(window)
            x, y, height = 0, whole - PAGE_HEIGHT, PAGE_HEIGHT
            s.screenshot(shot, window)
            if s.reports("load"):
                break  # the page may have drawn already
            # Never white, not even before the toolkit's first frame.
            self.assertEqual(white_share(s, shot, x, y, width, height), 0.0, f"white in picture {shots}")
            if s.colours(shot, x, y, width, height) == 1 and s.pixel(shot, x + 5, y + 5) in UNDRAWN:
                time.sleep(0.2)  # the window is there but not drawn yet: black
                continue
            self.assertEqual(s.pixel(shot, x + 5, y + 5), LOADING_COLOUR, f"picture {shots}")
            if shots == 1:
                shot.replace(harness.BUILD_DIR / "loading-view-screenshot.png")
            shots += 1
        self.assertGreaterEqual(shots, 3, "too few pictures of the wait")
        # Then the page itself.
        x, y, width, height = self.content(s, window)

        def page_shown():
            s.screenshot(shot)
            return s.pixel(shot, x + 5, y + 200) == "srgb(32,64,96)"
        harness.wait_until(page_shown, "the play page", interval=0.5)
        s.focus(window)
        s.key(window, "ctrl+q")
        self.assertEqual(client.wait_exit(), 0, client.stderr())

    def test_a_silent_server_is_given_up_on_then_try_again(self):
        s = self.session(server=False)
        silent = SilentServer(harness.DEV_PORT)
        self.addCleanup(silent.close)
        started = time.monotonic()
        client = s.launch(executable=QUIET_CLIENT)
        window = s.wait_window(client)
        harness.wait_until(lambda: "sent nothing" in client.stderr(), "the client to give up",
                           timeout=harness.START_DEADLINE)
        self.assertGreaterEqual(time.monotonic() - started, QUIET_LIMIT)
        x, y, _, _ = self.content(s, window)
        shot = s.tmp / "failure.png"

        def failure_page():
            s.screenshot(shot)
            return s.pixel(shot, x + 5, y + 200) == FAILURE_PAGE_COLOUR
        harness.wait_until(failure_page, "the failure page", interval=0.5)
        self.assertTrue(silent.held, "the client never connected")
        # What the page says, through the clipboard into the probe page.
        s.focus(window)
        s.key(window, "ctrl+a")
        s.key(window, "ctrl+c")
        silent.close()
        s.start_server()
        s.focus(window)
        s.key(window, "Return")  # Try again has the focus
        load = s.wait_report("load", timeout=harness.START_DEADLINE)
        self.assertEqual(load["path"], harness.START_PATH)
        s.focus(window)
        s.key(window, "ctrl+v")
        text = s.wait_report("pasted", where=lambda r: r["run"] == load["run"])["value"]
        self.assertIn("The game server did not answer", text)
        self.assertIn("Try again", text)
        s.key(window, "ctrl+q")
        self.assertEqual(client.wait_exit(), 0, client.stderr())

    def test_an_answer_on_its_way_is_not_cut_off(self):
        s = self.session(server_args=("--play-trickle", QUIET_LIMIT + 3))
        client = s.launch(executable=QUIET_CLIENT)
        window = s.wait_window(client)
        load = s.wait_report("load", timeout=harness.START_DEADLINE)
        self.assertEqual(load["path"], harness.START_PATH)
        self.assertNotIn("sent nothing", client.stderr())
        s.focus(window)
        s.key(window, "ctrl+q")
        self.assertEqual(client.wait_exit(), 0, client.stderr())


if __name__ == "__main__":
    unittest.main(verbosity=2)
