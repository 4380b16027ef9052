"""The host's worker threads under load: hundreds of reads in flight, a
navigation in their middle, then the exit in the middle of another storm.
The UI process survives the navigation, serves the new document in full,
starts no command after the exit was asked for, and ends with its code."""

import harness

PAGE = harness.PAGES / "command_pool" / "play.html"


class CommandPool(harness.SessionTest):
    def test_a_navigation_and_the_exit_in_the_middle_of_hundreds_of_calls(self):
        s = self.open_session(window_manager=False, play_page=PAGE)
        env = s.client_env()
        env["TALMIRE_BRIDGE_TRACE"] = "1"
        client = s.launch(env=env)
        first = s.wait_report("load", where=lambda r: r["phase"] == "first",
                              timeout=harness.START_DEADLINE)
        second = s.wait_report("load", where=lambda r: r["phase"] == "second",
                               timeout=harness.START_DEADLINE)
        self.assertNotEqual(first["run"], second["run"])
        whole = s.wait_report("whole", where=lambda r: r["run"] == second["run"],
                              timeout=harness.START_DEADLINE)
        self.assertEqual(whole["failures"], "")
        self.assertEqual(whole["checked"], second["files"])
        exiting = s.wait_report("exiting", timeout=harness.START_DEADLINE)
        self.assertEqual(client.wait_exit(), 7)
        # Calls were still waiting when the page left and when it asked
        # for the exit: what follows could have gone wrong.
        self.assertGreater(int(second["unsettledAtReload"]), 0)
        self.assertGreater(int(exiting["unsettled"]), 0)
        self.assertEqual(s.reports("error"), [])

        err = client.stderr()
        self.assertEqual(harness.warned("worker_task_failed", err), [])
        self.assertEqual(harness.warned("replies_not_sent", err), [])
        self.assertEqual(harness.warned("bridge_protocol_broken", err), [])
        self.assertEqual(harness.warned("web_process_ended", err), [])
        self.assertEqual(harness.warned("loop_task_failed", err), [])
        lines = [(event, start) for side, event, start, _ in harness.parse_trace(err) if side == "ui"]
        exits = [start for event, start in lines if event == "exit_request"]
        self.assertEqual(len(exits), 1, "one exit request")
        handlers = [start for event, start in lines if event == "handler"]
        # The storms ran on the workers too, not only the whole read.
        self.assertGreater(len(handlers), int(second["files"]))
        late = [start for start in handlers if start > exits[0]]
        self.assertEqual(late, [], "commands started after the exit was asked for")


if __name__ == "__main__":
    harness.main()
