"""The bench's own HTTPS server, in the runner's process: it serves the page
a run needs, records what the page sends with monotonic arrival times, and
holds each of the page's sync steps until the runner releases it.

Not dev/server.py: the runner must see a step arrive and release it at once,
in its own clock, while it samples the client; a server in another process
would add its log's polling to every figure.
"""

import http.server
import json
import ssl
import threading
import time
import urllib.parse
from pathlib import Path

from harness import PAGE_SCRIPT, PAGE_SCRIPT_PATH

HERE = Path(__file__).resolve().parent
DEADLINE = 600  # seconds for the whole-pack phases on a loaded machine


class Recorder:
    """What the in-process server saw, with monotonic arrival times."""

    def __init__(self):
        self.cond = threading.Condition()
        self.events = []  # (name, time, payload)
        self.released = {}  # step -> monotonic time of release
        self.page = b""
        self.config = {}

    def reset(self, page, config):
        with self.cond:
            self.events, self.released = [], {}
            self.page, self.config = page, config

    def record(self, name, payload=None):
        with self.cond:
            self.events.append((name, time.monotonic(), payload))
            self.cond.notify_all()

    def wait_for(self, name, after=0.0, timeout=DEADLINE, proc=None):
        """The first event `name` at or after `after`; fails at once when
        `proc` has ended before it came."""
        end = time.monotonic() + timeout
        with self.cond:
            while True:
                for ev in self.events:
                    if ev[0] == name and ev[1] >= after:
                        return ev
                if proc is not None and proc.poll() is not None:
                    raise RuntimeError(f"{proc.args[0]} ended (status {proc.returncode}) before {name}")
                left = end - time.monotonic()
                if left <= 0:
                    raise TimeoutError(f"no {name} within {timeout}s")
                self.cond.wait(min(left, 0.5))

    def release(self, step):
        with self.cond:
            self.released[step] = time.monotonic()
            self.cond.notify_all()
            return self.released[step]

    def wait_released(self, step, timeout=DEADLINE):
        end = time.monotonic() + timeout
        with self.cond:
            while step not in self.released:
                left = end - time.monotonic()
                if left <= 0:
                    return False
                self.cond.wait(left)
            return True


def make_handler(rec):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def reply(self, code, body=b"", ctype="text/plain"):
            self.send_response(code)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            if ctype.startswith("text/html"):
                # Cross-origin isolation: the engine gives isolated pages a
                # 20 us clock instead of whole milliseconds.
                self.send_header("Cross-Origin-Opener-Policy", "same-origin")
                self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            if url.path == "/play/":
                rec.record("play", url.query)
                self.reply(200, rec.page, "text/html; charset=utf-8")
            elif url.path == "/play/__common.js":
                self.reply(200, (HERE / "bench_common.js").read_bytes(), "text/javascript")
            elif url.path == PAGE_SCRIPT_PATH:
                self.reply(200, PAGE_SCRIPT.read_bytes(), "text/javascript")
            elif url.path == "/play/__config":
                self.reply(200, json.dumps(rec.config).encode(), "application/json")
            elif url.path == "/play/__sync":
                step = urllib.parse.parse_qs(url.query).get("step", [""])[0]
                rec.record("sync:" + step)
                rec.wait_released(step)
                self.reply(200, b"go")
            else:
                self.reply(404)

        def do_POST(self):
            url = urllib.parse.urlsplit(self.path)
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            if url.path == "/play/__report":
                rec.record("report", json.loads(body))
            elif url.path == "/play/__loaded":
                rec.record("loaded")
            self.reply(204 if url.path != "/play/__report" else 200)

    return Handler


class Server:
    def __init__(self, port, cert, key, rec):
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), make_handler(rec))
        self.httpd.daemon_threads = True
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(cert, key)
        self.httpd.socket = ctx.wrap_socket(self.httpd.socket, server_side=True)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
