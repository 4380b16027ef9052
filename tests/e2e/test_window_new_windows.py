"""Requests for new windows: http(s) goes to the user's default browser,
other schemes are refused, nothing opens inside the app; downloads are
refused."""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402

PAGE = Path(__file__).resolve().parent / "pages" / "new_window_probe.html"


def install_fake_browser(home, record):
    """Makes a recording program the default handler of http and https."""
    apps = home / "data" / "applications"
    apps.mkdir(parents=True, exist_ok=True)
    program = home / "fake-browser.sh"
    program.write_text(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{record}"\n')
    program.chmod(0o755)
    (apps / "fake-browser.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Fake browser\n"
        f"Exec={program} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n")
    (home / "config").mkdir(exist_ok=True)
    (home / "config" / "mimeapps.list").write_text(
        "[Default Applications]\nx-scheme-handler/http=fake-browser.desktop\n"
        "x-scheme-handler/https=fake-browser.desktop\n")


class NewWindows(unittest.TestCase):
    def test_new_windows_and_downloads(self):
        with harness.Session(window_manager=True, play_page=PAGE) as s:
            record = s.home / "browser-calls.txt"
            install_fake_browser(s.home, record)
            client = s.launch()
            window = s.wait_window(client)
            s.wait_report("load", timeout=harness.START_DEADLINE)
            s.focus(window)

            s.key(window, "b")
            opened = s.wait_report("key", where=lambda r: r["key"] == "b")
            self.assertEqual(opened["opened"], "null")  # nothing opened in the app
            harness.wait_until(lambda: record.exists() and record.read_text().strip(), "the default browser")
            self.assertEqual(record.read_text().split(), ["https://browser-target.invalid/from-app?x=1"])

            for key in ("f", "d"):
                s.key(window, key)
                s.wait_report("key", where=lambda r, k=key: r["key"] == k)
            # A marker round trip: the keys before it have been handled.
            s.key(window, "x")
            s.wait_report("key", where=lambda r: r["key"] == "x")
            self.assertEqual(record.read_text().split(), ["https://browser-target.invalid/from-app?x=1"])
            self.assertEqual(len(s.visible_windows(client.pid)), 1)
            downloads = [p for p in s.home.rglob("file.bin*")]
            self.assertEqual(downloads, [])
            self.assertTrue(client.running())

            s.key(window, "ctrl+q")
            self.assertEqual(client.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
