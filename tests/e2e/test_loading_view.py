"""The loading view and the limit on a silent server: while the play page
is on its way the window shows the client's own dark loading view and no
white; a server that never answers is given up on after the limit (the
test client's: a few seconds) with the failed-start page, whose Try again
loads the page once the server answers; an answer that has begun to arrive
is not cut off."""

import socket
import threading
import time

import harness

PAGE = harness.PAGES / "paste_probe.html"
QUIET_CLIENT = harness.BUILD_DIR / "talmire-test-quiet-server-client"
QUIET_LIMIT = 4  # seconds: the test client's limit (tests/e2e/CMakeLists.txt)
# How late past its limit the client may give up, counted from the server's
# first accept (the client's clock starts with the load, before that): far
# below the build's own limit of 30 s, which the test client must not have.
QUIET_LATE = 10
# Seconds the server keeps the play page back: on a loaded machine the
# client's own start eats into a shorter wait before the first picture.
DELAY = 8
LOADING_COLOUR = "srgb(15,18,23)"
# The loading view's words (the product's name) and its bar, whose filled
# part follows the engine's load progress.
WORDS_COLOUR = "srgb(232,234,237)"
BAR_FILLED = "srgb(59,130,246)"
BAR_EMPTY = "srgb(42,48,59)"
PAGE_HEIGHT = 960
UNDRAWN = ("srgb(0,0,0)", "gray(0)")  # a window not drawn yet, as Xvfb shows it


def white_share(session, image, x, y, width, height):
    """The share of pure white (within 3%) pixels in a region of a screenshot."""
    out = session._run(["convert", str(image), "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                        "-fuzz", "3%", "-fill", "black", "+opaque", "white", "-fill", "white",
                        "-opaque", "white", "-colorspace", "gray", "-format", "%[fx:mean]", "info:"]).stdout
    return float(out.strip())


def pictures_until_load(session, window, name):
    """Screenshots of `window` until the page reports its load, each kept
    only if the page had not loaded once it was taken."""
    pictures = []
    while not session.reports("load"):
        shot = session.screenshot(session.tmp / f"{name}-{len(pictures)}.png", window)
        if not session.reports("load"):
            pictures.append(shot)
    return pictures


class SilentServer:
    """Takes connections on the game host's port and never sends a byte."""

    def __init__(self, port):
        self.listeners = []
        self.held = []
        self.accepted = None  # time.monotonic() of the first accept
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
                if self.accepted is None:
                    self.accepted = time.monotonic()
                self.held.append(conn)

    def close(self):
        if not self.open:
            return
        self.open = False
        self.thread.join(timeout=30)
        for s in self.listeners + self.held:
            s.close()
        harness.wait_until(lambda: harness.port_free(harness.DEV_PORT), "the port to be free")


class Loading(harness.SessionTest):
    def session(self, **options):
        return self.open_session(window_manager=True, play_page=PAGE, **options)

    def test_a_slow_server_shows_the_loading_view_and_no_white(self):
        s = self.session(server_args=("--play-delay", DELAY))
        client = s.launch()
        window = s.wait_window(client)
        # Pictures until the page has loaded, only taken here (reading them
        # takes longer).
        pictures = pictures_until_load(s, window, "loading")
        # The window alone: its menu bar, then the content.
        _, _, width, whole = s.geometry(window)
        x, y, height = 0, whole - PAGE_HEIGHT, PAGE_HEIGHT
        views = []
        for n, shot in enumerate(pictures):
            # Never white, not even before the toolkit's first frame.
            self.assertEqual(white_share(s, shot, x, y, width, height), 0.0, f"white in picture {n}")
            if s.colours(shot, x, y, width, height) == 1 and s.pixel(shot, x + 5, y + 5) in UNDRAWN:
                continue  # the window is there but not drawn yet: black
            self.assertEqual(s.pixel(shot, x + 5, y + 5), LOADING_COLOUR, f"picture {n}")
            counts = s.colour_counts(shot, x, y, width, height)
            views.append(tuple(counts.get(colour, 0) for colour in (WORDS_COLOUR, BAR_FILLED, BAR_EMPTY)))
            if len(views) == 2:
                shot.replace(harness.BUILD_DIR / "loading-view-screenshot.png")
        self.assertGreaterEqual(len(views), 3, "too few pictures of the wait")
        # The name is written and the bar shows a load under way: partly filled.
        print("loading view (words, bar filled, bar empty) in pixels:", views)
        self.assertTrue(any(words > 200 and filled > 0 and empty > 0 for words, filled, empty in views), views)
        # Then the page itself.
        s.wait_colour(window, 5, 200, harness.TEST_PAGE_COLOUR, "the play page")
        s.focus(window)
        s.key(window, "ctrl+q")
        self.assertEqual(client.wait_exit(), 0, client.stderr())

    def test_a_silent_server_is_given_up_on_then_try_again(self):
        s = self.session(server=False)
        silent = SilentServer(harness.DEV_PORT)
        self.addCleanup(silent.close)
        started = time.monotonic()
        client = s.launch(executable=QUIET_CLIENT)
        harness.wait_until(lambda: silent.accepted, "the client to connect", timeout=harness.START_DEADLINE)
        harness.wait_until(lambda: harness.warned("server_silent", client.stderr()), "the client to give up",
                           timeout=harness.START_DEADLINE, interval=0.05)
        gave_up = time.monotonic()
        print(f"gave up {gave_up - started:.1f} s after the launch, {gave_up - silent.accepted:.1f} s after "
              f"the accept (limit {QUIET_LIMIT} s)")
        self.assertGreaterEqual(gave_up - started, QUIET_LIMIT)
        self.assertLess(gave_up - silent.accepted, QUIET_LIMIT + QUIET_LATE)
        window = s.wait_window(client)
        s.wait_own_page(window, "the failure page")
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

    def test_the_loading_view_stays_until_the_page_has_loaded(self):
        # The page commits at once and its last bytes come 5 s later: from
        # the commit (its script asked for) to its load the view still covers
        # it. The engine paints the page's background meanwhile; the white
        # the view takes at the commit never shows.
        s = self.session(server_args=("--play-trickle", 5))
        client = s.launch()
        window = s.wait_window(client)
        harness.wait_until(lambda: any(r["path"].startswith("/e2e/common.js") for r in s.requests()),
                           "the committed page to ask for its script", timeout=harness.START_DEADLINE)
        _, _, width, whole = s.geometry(window)
        x, y = 0, whole - PAGE_HEIGHT
        pictures = pictures_until_load(s, window, "committed")
        self.assertGreaterEqual(len(pictures), 3, "too few pictures between the commit and the load")
        for n, shot in enumerate(pictures):
            self.assertEqual(s.pixel(shot, x + 5, y + 5), LOADING_COLOUR, f"picture {n}")
            self.assertGreater(s.colour_counts(shot, x, y, width, PAGE_HEIGHT).get(WORDS_COLOUR, 0), 200,
                               f"the loading view's words in picture {n}")
            self.assertEqual(white_share(s, shot, x, y, width, PAGE_HEIGHT), 0.0, f"white in picture {n}")
        s.wait_colour(window, 5, 200, harness.TEST_PAGE_COLOUR, "the play page")
        s.focus(window)
        s.key(window, "ctrl+q")
        self.assertEqual(client.wait_exit(), 0, client.stderr())

    def test_an_answer_on_its_way_is_not_cut_off(self):
        s = self.session(server_args=("--play-trickle", QUIET_LIMIT + 3))
        client = s.launch(executable=QUIET_CLIENT)
        window = s.wait_window(client)
        load = s.wait_report("load", timeout=harness.START_DEADLINE)
        self.assertEqual(load["path"], harness.START_PATH)
        self.assertEqual(harness.warned("server_silent", client.stderr()), [])
        s.focus(window)
        s.key(window, "ctrl+q")
        self.assertEqual(client.wait_exit(), 0, client.stderr())


if __name__ == "__main__":
    harness.main()
