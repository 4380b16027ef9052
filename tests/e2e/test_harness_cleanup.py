"""Closing a session leaves no process of its own behind: not the display,
the window manager, the server or the bus, not the clients, not their web
processes, and not a session bus started on their behalf (one that X11
autolaunch would start, in a session of its own, outlives every process
group the harness ends)."""

import os
import unittest

import harness
from processes import processes_naming


class Cleanup(unittest.TestCase):
    def test_closing_a_session_ends_every_process_it_started(self):
        session = harness.Session()
        with session:
            # One client quits by itself, one is ended with the session.
            for quits in (True, False):
                client = session.launch()
                window = session.wait_window(client)
                # The display, window manager, server and bus are found by
                # the session's folder as well as the clients are.
                named = processes_naming(session.tmp)
                self.assertLessEqual({proc.pid for _, proc in session._procs} | {client.pid}, set(named))
                if quits:
                    session.focus(window)
                    session.key(window, "ctrl+q")
                    self.assertEqual(client.wait_exit(), 0, client.stderr())
        left = {}

        def none_left():
            left.clear()
            left.update(processes_naming(session.tmp))
            return not left

        try:
            harness.wait_until(none_left, "the session's processes to end")
        except harness.Timeout:
            self.fail(f"left running: {left}")
        finally:
            for pid in left:  # not to leak them into the next test
                try:
                    os.kill(pid, 9)
                except ProcessLookupError:
                    pass


if __name__ == "__main__":
    harness.main()
