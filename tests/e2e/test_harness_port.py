"""The harness fails at once, naming the holder, when the game host's port is
taken, instead of waiting for it (the client is built for that one port)."""

import os
import socket
import time
import unittest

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
                began = time.monotonic()
                with self.assertRaises(RuntimeError) as raised:
                    session.start_server()
                # Far below any wait the harness has for a port to come free.
                self.assertLess(time.monotonic() - began, harness.STEP_DEADLINE)
            finally:
                harness.DEV_PORT = saved
                session.close()
        text = str(raised.exception)
        self.assertIn(f"port {port}", text)
        self.assertIn(f"pid {os.getpid()} (", text)
        self.assertEqual(session.output("server"), "", "no server was started")


if __name__ == "__main__":
    unittest.main()
