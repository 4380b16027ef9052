"""The host's worker threads under load: hundreds of reads in flight, a
navigation in their middle, then the exit in the middle of another storm.
The UI process survives the navigation, serves the new document in full,
starts no command after the exit was asked for, and ends with its code."""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402

PAGE = Path(__file__).resolve().parent / "pages" / "command_pool" / "play.html"


class CommandPool(unittest.TestCase):
    def test_a_navigation_and_the_exit_in_the_middle_of_hundreds_of_calls(self):
        with harness.Session(window_manager=False, play_page=PAGE) as s:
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
            for bad in ("worker task failed", "replies not sent", "broke the bridge protocol",
                        "web process ended", "loop task failed"):
                self.assertNotIn(bad, err)
            lines = [(event, start) for side, event, start, _ in harness.parse_trace(err) if side == "ui"]
            exits = [start for event, start in lines if event == "exit_request"]
            self.assertEqual(len(exits), 1, "one exit request")
            handlers = [start for event, start in lines if event == "handler"]
            # The storms ran on the workers too, not only the whole read.
            self.assertGreater(len(handlers), int(second["files"]))
            late = [start for start in handlers if start > exits[0]]
            self.assertEqual(late, [], "commands started after the exit was asked for")


if __name__ == "__main__":
    unittest.main(verbosity=2)
