"""A start that fails: the client's own page says that the game server could
not be reached and why, nothing retries by itself, and Try again loads the
start address. Walked through with the server down (refused connection) and
with a server whose certificate is not the trusted one (TLS error)."""

import subprocess
import time

import harness

PAGE = harness.PAGES / "paste_probe.html"
HEADING = "The game server could not be reached"


class StartFailure(harness.SessionTest):
    def setUp(self):
        self.s = self.open_session(window_manager=True, play_page=PAGE, server=False)

    def play_requests(self):
        return [e["path"] for e in self.s.requests() if e["path"].startswith("/play/")]

    def no_retry_within(self, seconds, requested):
        """Watches for `seconds` that the play page is asked for no more than
        `requested` shows."""
        with self.assertRaises(harness.Timeout, msg="the play page was asked for by itself"):
            harness.wait_until(lambda: self.play_requests() != requested, "a retry", timeout=seconds)

    def copy_page_text(self, window):
        self.s.focus(window)
        self.s.key(window, "ctrl+a")
        self.s.key(window, "ctrl+c")

    def try_again_and_paste(self, window, loads_before):
        """Presses Try again; the probe page loads and shows what the
        clipboard held."""
        s = self.s
        s.focus(window)
        s.key(window, "Return")
        load = s.wait_report("load", after=loads_before, timeout=harness.START_DEADLINE)
        self.assertEqual(load["path"], harness.START_PATH)
        s.focus(window)
        s.key(window, "ctrl+v")
        return s.wait_report("pasted", where=lambda r: r["run"] == load["run"])["value"]

    def test_refused_then_tls_error_then_try_again(self):
        s = self.s
        began = time.monotonic()
        client = s.launch()
        window = s.wait_window(client)

        # Nothing listens on the game host's port.
        self.s.wait_own_page(window, "the failure page")
        # A retry by itself would come sooner than the whole start took to
        # fail: that is how long to watch for one.
        start_took = max(5.0, time.monotonic() - began)
        s.start_server()
        self.copy_page_text(window)
        # With the server up, the page does not retry.
        self.no_retry_within(start_took, [])

        text = self.try_again_and_paste(window, loads_before=0)
        self.assertIn(HEADING, text)
        self.assertIn("The server refused the connection.", text)
        self.assertIn("Try again", text)
        self.assertEqual(self.play_requests(), [harness.START_PATH])

        # A server with a certificate the client does not trust.
        s.stop_server()
        untrusted = s.tmp / "untrusted-cert"
        subprocess.run([str(harness.SOURCE_DIR / "scripts" / "dev-cert.sh"), str(untrusted),
                        f"localhost:{harness.DEV_PORT}"], check=True, capture_output=True)
        s.start_server(cert_dir=untrusted)
        s.focus(window)
        s.key(window, "F9")  # the probe page reloads itself
        self.s.wait_own_page(window, "the failure page")
        self.copy_page_text(window)
        s.stop_server()
        s.start_server()
        self.no_retry_within(start_took, [harness.START_PATH])

        text = self.try_again_and_paste(window, loads_before=1)
        self.assertIn(HEADING, text)
        self.assertIn("certificate was not accepted", text)
        self.assertEqual(self.play_requests(), [harness.START_PATH, harness.START_PATH])

        self.assertTrue(client.running())
        s.key(window, "ctrl+q")
        self.assertEqual(client.wait_exit(), 0)


if __name__ == "__main__":
    harness.main()
