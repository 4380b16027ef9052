"""Closing a session leaves no process of its own behind: not the clients, not
their web processes, and not a session bus started on their behalf (one
that X11 autolaunch would start, in a session of its own, outlives every
process group the harness ends)."""

import os
import unittest

import harness


def processes_naming(folder):
    """{pid: command} of the processes whose environment names `folder`."""
    found = {}
    needle = str(folder).encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if needle not in f.read():
                    continue
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                found[int(entry)] = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue  # gone meanwhile, or not ours to read
    return found


class Cleanup(unittest.TestCase):
    def test_closing_a_session_ends_every_process_it_started(self):
        session = harness.Session()
        with session:
            # One client quits by itself, one is ended with the session.
            for quits in (True, False):
                client = session.launch()
                window = session.wait_window(client)
                self.assertNotEqual(processes_naming(session.tmp), {})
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
    unittest.main()
