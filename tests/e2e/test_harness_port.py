"""The harness fails at once, naming the holder, when the game host's port is
taken, instead of waiting for it (the client is built for that one port)."""

import os
import socket
import unittest
from unittest import mock

import harness


class TakenPort(unittest.TestCase):
    def test_a_taken_port_fails_at_once_and_names_its_holder(self):
        with socket.socket() as held:
            held.bind(("127.0.0.1", 0))
            held.listen()
            port = held.getsockname()[1]
            saved, harness.DEV_PORT = harness.DEV_PORT, port
            session = harness.Session(server=False)
            try:
                # "At once": the harness neither polls nor sleeps on the way.
                with mock.patch.object(harness, "wait_until") as waited, \
                        mock.patch.object(harness.time, "sleep") as slept:
                    with self.assertRaises(RuntimeError) as raised:
                        session.start_server()
                self.assertEqual(waited.call_args_list, [], "the harness waited")
                self.assertEqual(slept.call_args_list, [], "the harness slept")
            finally:
                harness.DEV_PORT = saved
                session.close()
        text = str(raised.exception)
        self.assertIn(f"port {port}", text)
        self.assertIn(f"pid {os.getpid()} (", text)
        self.assertEqual(session.output("server"), "", "no server was started")


if __name__ == "__main__":
    harness.main()
