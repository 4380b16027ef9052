"""Requests for new windows: http(s) goes to the user's default browser
when a key or click asked for it, other schemes and requests without a
gesture (a timer's) are refused, nothing opens inside the app; downloads
are refused."""

import harness

PAGE = harness.PAGES / "new_window_probe.html"


# Every scheme the page tries. The fake handles them all, so that one the
# client handed over would show in its record.
SCHEMES = ("http", "https", "ftp", "file", "data")


def install_fake_browser(home, record):
    """Makes a recording program the default handler of every scheme in
    SCHEMES (and of plain files, which file: addresses open with)."""
    apps = home / "data" / "applications"
    apps.mkdir(parents=True, exist_ok=True)
    program = home / "fake-browser.sh"
    program.write_text(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{record}"\n')
    program.chmod(0o755)
    types = [f"x-scheme-handler/{scheme}" for scheme in SCHEMES] + ["text/plain", "application/octet-stream"]
    (apps / "fake-browser.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Fake browser\n"
        f"Exec={program} %u\nMimeType={';'.join(types)};\n")
    (home / "config").mkdir(exist_ok=True)
    (home / "config" / "mimeapps.list").write_text(
        "[Default Applications]\n" + "".join(f"{t}=fake-browser.desktop\n" for t in types))


class NewWindows(harness.SessionTest):
    def test_new_windows_and_downloads(self):
        s = self.open_session(window_manager=True, play_page=PAGE)
        record = s.home / "browser-calls.txt"
        install_fake_browser(s.home, record)
        client = s.launch()
        window = s.wait_window(client)
        s.wait_report("load", timeout=harness.START_DEADLINE)
        # Asked for from a timer, no gesture behind it: nothing opens, in the
        # app or the browser (the browser's record, last, holds only "b").
        self.assertEqual(s.wait_report("timer")["opened"], "null")
        s.focus(window)

        s.key(window, "b")
        opened = s.wait_report("key", where=lambda r: r["key"] == "b")
        self.assertEqual(opened["opened"], "null")  # nothing opened in the app
        harness.wait_until(lambda: record.exists() and record.read_text().strip(), "the default browser")
        self.assertEqual(record.read_text().split(), ["https://browser-target.invalid/from-app?x=1"])

        # ftp, file and data windows, then a download.
        for key in ("f", "l", "t", "d"):
            s.key(window, key)
            refused = s.wait_report("key", where=lambda r, k=key: r["key"] == k)
            if key != "d":
                self.assertEqual(refused["opened"], "null", key)
        # A marker round trip: the keys before it have been handled.
        s.key(window, "x")
        s.wait_report("key", where=lambda r: r["key"] == "x")
        self.assertEqual(len(s.visible_windows(client.pid)), 1)
        self.assertTrue(client.running())

        s.key(window, "ctrl+q")
        self.assertEqual(client.wait_exit(), 0)
        # Both records, once nothing of the client is left to add to them:
        # only the https address reached the browser, and nothing was saved.
        self.assertEqual(record.read_text().split(), ["https://browser-target.invalid/from-app?x=1"])
        downloads = [p for p in s.tmp.rglob("file.bin*")]
        self.assertEqual(downloads, [])


if __name__ == "__main__":
    harness.main()
