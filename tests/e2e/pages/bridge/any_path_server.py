#!/usr/bin/env python3
"""The stand-in game server (dev/server.py) that also serves its --play file
at the extra paths given with --also, exactly there (no redirect), so that a
test can put the same page at addresses the access rule refuses.

Usage: any_path_server.py --also /play --also /other/ [dev/server.py options]
"""

import importlib.util
import sys
from pathlib import Path
from urllib.parse import urlsplit

SERVER = Path(__file__).resolve().parents[4] / "dev" / "server.py"


def load_server():
    located = importlib.util.spec_from_file_location("talmire_dev_server", SERVER)
    module = importlib.util.module_from_spec(located)
    located.loader.exec_module(module)
    return module


def main():
    extra, rest = set(), []
    args = iter(sys.argv[1:])
    for arg in args:
        if arg == "--also":
            extra.add(next(args))
        else:
            rest.append(arg)
    server = load_server()
    base_make_handler = server.make_handler

    def make_handler(root, play_file, log):
        base = base_make_handler(root, play_file, log)

        class Handler(base):
            def do_GET(self):
                if play_file is None or urlsplit(self.path).path not in extra:
                    super().do_GET()
                    return
                self._record()
                data = play_file.read_bytes()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

        return Handler

    server.make_handler = make_handler
    sys.argv = [str(SERVER), *rest]
    server.main()


if __name__ == "__main__":
    main()
