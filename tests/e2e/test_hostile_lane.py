"""A web process whose page lane sends what no extension of ours sends (a
packet shorter than its header, from a hostile extension loaded in place
of ours): the UI process ends that web process, says so on its standard
error, shows its own page saying the game stopped, and goes on; the menu's
Quit still ends it with status 0."""

import harness

PAGE = harness.PAGES / "paste_probe.html"
CLIENT = harness.BUILD_DIR / "hostile-lane" / "talmire-test-hostile-lane-client"


class HostileLane(harness.SessionTest):
    def test_a_bad_packet_ends_the_web_process_and_the_client_goes_on(self):
        s = self.open_session(window_manager=True, play_page=PAGE)
        client = s.launch(executable=CLIENT)
        window = s.wait_window(client)
        harness.wait_until(lambda: harness.warned("bridge_protocol_broken", client.stderr()),
                           "the breach to be said", timeout=harness.START_DEADLINE)
        s.wait_own_page(window, "the page saying the game stopped")
        self.assertTrue(client.running(), client.stderr())
        self.assertEqual(harness.warned("bridge_protocol_broken", client.stderr()),
                         ["its web process is ended"])
        s.focus(window)
        s.key(window, "ctrl+q")
        self.assertEqual(client.wait_exit(), 0, client.stderr())


if __name__ == "__main__":
    harness.main()
