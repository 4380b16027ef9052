"""Site data the page stores (local storage and a cookie) stays in the
engine's default store across a restart (same user data folder), and only
there."""

import harness

PROBE = harness.PAGES / "window_probe.html"


class Storage(harness.SessionTest):
    def run_once(self, session, home):
        """One client run: returns (what the page found stored, what it
        stored); what it found in local storage and in its cookie must agree."""
        stores = len(session.reports("stored"))
        client, window, load = session.launch_loaded(home=home)
        found = load["stored"]
        self.assertEqual(load["cookie"], found, "the cookie and local storage")
        stored = None
        if found == "":
            stored = session.wait_report("stored", after=stores)["value"]
        session.focus(window)
        session.key(window, "ctrl+q")
        self.assertEqual(client.wait_exit(), 0, client.stderr())
        return found, stored

    def test_local_storage_and_cookies_survive_a_restart(self):
        session = self.open_session(window_manager=True, play_page=PROBE)
        home = session.home
        found, stored = self.run_once(session, home)
        self.assertEqual(found, "")
        self.assertTrue(stored)
        found_again, _ = self.run_once(session, home)
        self.assertEqual(found_again, stored)
        # A different user data folder starts empty.
        found_elsewhere, _ = self.run_once(session, session.new_home())
        self.assertEqual(found_elsewhere, "")


if __name__ == "__main__":
    harness.main()
