"""Keys reach the page before the menu. A page that prevents a key keeps
it; a key the page leaves unhandled gets the menu's action; F11 stays with
the client; a page that hangs keeps neither Ctrl+Q nor Ctrl+W."""

import time

import harness

PAGE = harness.PAGES / "keys_probe.html"

# (xdotool keys, the key the page sees): what a page that prevents them keeps.
PREVENTED = [
    ("ctrl+w", "w"),
    ("ctrl+q", "q"),
    ("ctrl+a", "a"),
    ("ctrl+z", "z"),
    ("ctrl+m", "m"),
    ("F10", "F10"),
]
# A frozen page may hold a key this long before the client quits.
QUIT_LIMIT = 5.0


class PageFirst(harness.SessionTest):
    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session(window_manager=True, play_page=PAGE)

    def start(self):
        """A fresh client with the keyboard focus in its page."""
        s = self.session
        client, window, _ = s.launch_loaded()
        self.addCleanup(client.kill)  # a client left running would take the next launch
        s.focus(window)
        _, _, _, height = s.geometry(window)
        clicks = len(s.reports("click"))
        s.xdotool("mousemove", "--window", window, 700, height - 300, "click", "1")
        s.wait_report("click", after=clicks)
        return client, window

    def press(self, window, keys, seen):
        """Sends `keys` and waits until the page reports the key `seen`."""
        s = self.session
        before = len(s.reports("key"))
        s.key(window, keys)
        return s.wait_report("key", where=lambda r: r["key"] == seen, after=before)

    def keys_seen(self, after):
        return [r["key"] for r in self.session.reports("key")[after:]]

    def window_state(self, window):
        return self.session.xprop(window, "_NET_WM_STATE")

    def test_a_page_that_prevents_keys_keeps_them(self):
        s = self.session
        client, window = self.start()
        self.assertEqual(self.press(window, "p", "p")["prevented"], "true")
        shown = s.visible_windows(client.pid)
        for keys, seen in PREVENTED:
            with self.subTest(keys=keys):
                report = self.press(window, keys, seen)
                self.assertEqual(report["ctrl"], "true" if keys.startswith("ctrl+") else "false")
                # A key after it has been through the page: anything the
                # menu would have done is done by then.
                self.press(window, "s", "s")
                self.assertTrue(client.running(), client.stderr())
                self.assertEqual(s.visible_windows(client.pid), shown)  # no menu, nothing closed
                self.assertNotIn("_NET_WM_STATE_HIDDEN", self.window_state(window))
        s.key(window, "ctrl+q")  # the page still holds it
        self.press(window, "s", "s")
        self.assertTrue(client.running())
        self.press(window, "f", "f")
        s.key(window, "ctrl+q")
        self.assertEqual(client.wait_exit(), 0, client.stderr())

    def test_keys_the_page_leaves_get_the_menus_action(self):
        for keys, seen in (("ctrl+q", "q"), ("ctrl+w", "w")):
            with self.subTest(keys=keys):
                client, window = self.start()
                report = self.press(window, keys, seen)
                self.assertEqual((report["ctrl"], report["prevented"]), ("true", "false"))
                self.assertEqual(client.wait_exit(), 0, client.stderr())
                self.assertEqual(self.session.find_windows(harness.TITLE, client.pid), [])

    def test_copy_and_paste_after_the_page(self):
        s = self.session
        client, window = self.start()
        _, _, _, height = s.geometry(window)
        s.xdotool("mousemove", "--window", window, 60, height - 960 + 35, "click", "1")
        keys = len(s.reports("key"))
        self.press(window, "ctrl+a", "a")
        self.press(window, "ctrl+c", "c")
        focused = len(s.reports("focus"))
        s.key(window, "Tab")
        s.wait_report("focus", where=lambda r: r["id"] == "target", after=focused)
        pastes = len(s.reports("pasted"))
        self.press(window, "ctrl+v", "v")
        s.wait_report("pasted", after=pastes)
        # A key after it has been through the page: a second paste (the
        # engine's and the menu's both) would have come by then.
        self.press(window, "F2", "F2")
        self.assertEqual([r["value"] for r in s.reports("pasted")[pastes:]], ["copied past the page"])
        self.assertEqual([k for k in self.keys_seen(keys) if k not in ("Tab", "F2")], ["a", "c", "v"])
        s.key(window, "ctrl+q")
        self.assertEqual(client.wait_exit(), 0, client.stderr())

    def test_f11_stays_with_the_client(self):
        s = self.session
        client, window = self.start()
        self.press(window, "p", "p")  # the page prevents every key it gets
        keys = len(s.reports("key"))
        s.key(window, "F11")
        harness.wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in self.window_state(window), "full screen")
        s.focus(window)
        s.key(window, "F11")
        harness.wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" not in self.window_state(window),
                           "full screen to end")
        s.focus(window)
        self.press(window, "s", "s")
        self.assertNotIn("F11", self.keys_seen(keys))
        self.press(window, "f", "f")
        s.key(window, "ctrl+q")
        self.assertEqual(client.wait_exit(), 0, client.stderr())

    def test_ctrl_q_and_ctrl_w_end_a_page_that_hangs(self):
        s = self.session
        for keys in ("ctrl+q", "ctrl+w"):  # Quit; Close Window, the last one
            with self.subTest(keys=keys):
                client, window = self.start()
                looping = len(s.reports("looping"))
                s.key(window, "l")
                s.wait_report("looping", after=looping)
                sent = time.monotonic()
                s.key(window, keys)
                self.assertEqual(client.wait_exit(timeout=60), 0, client.stderr())
                self.assertLess(time.monotonic() - sent, QUIT_LIMIT, client.stderr())
                self.assertTrue(harness.warned("menu_key_page_late", client.stderr()), client.stderr())


if __name__ == "__main__":
    harness.main()
