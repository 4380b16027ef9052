#!/usr/bin/env python3
"""Loopback HTTPS stand-in for the game server, for development and tests.

Serves a folder (dev/www by default) over HTTPS on 127.0.0.1 and ::1 and
records every request it gets as one JSON line in a log file: method, path
with query, the headers of interest and, for requests with a body, the body
as text (cut at 64 KiB).

Besides static files it answers:
  GET|POST /report?...  204, nothing else; pages call it so that the log
                        holds what they saw.
  POST /flag?name=N     raises the flag N (204); GET /flag?name=N answers 204
                        once it is raised and 404 before, so that a test can
                        tell a waiting page when to go on.
With --play FILE, FILE is served at /play/ (and /play/index.html) in place of
the folder's play page; the rest of /play/ still comes from the folder.
With --serve PATH=FILE, FILE is served at exactly PATH (the end-to-end
tests' shared page script, for one).
With --play-delay SECONDS the play page is answered only after SECONDS of
silence; with --play-trickle SECONDS its headers and all but its last 64
bytes go at once and the rest after SECONDS (a slow answer that is
arriving).
With --redirect PATH=LOCATION, a request for PATH (any query) is answered
with a redirect (302) to LOCATION.
With --isolate PREFIX, every response for a path under PREFIX asks for
cross-origin isolation (Cross-Origin-Opener-Policy: same-origin and
Cross-Origin-Embedder-Policy: require-corp), as a game page served with
threads does.
"""

import argparse
import http.server
import json
import os
import socket
import ssl
import sys
import threading
import time
from pathlib import Path
from urllib.parse import urlsplit

HEADERS_OF_INTEREST = ("Host", "User-Agent", "Referer", "Origin", "Cookie", "Content-Type", "Accept")
BODY_LIMIT = 64 * 1024
HERE = Path(__file__).resolve().parent


class RequestLog:
    def __init__(self, path):
        self._path = path
        self._lock = threading.Lock()

    def write(self, entry):
        if self._path is None:
            return
        line = json.dumps(entry, ensure_ascii=False) + "\n"
        with self._lock, open(self._path, "a", encoding="utf-8") as out:
            out.write(line)
            out.flush()


def make_handler(root, play_file, log, also=(), isolate=(), served=None, play_delay=0.0,
                 play_trickle=0.0, redirects=None):
    served = dict(served or {})  # path -> file
    redirects = dict(redirects or {})  # path -> location
    flags = set()

    class Handler(http.server.SimpleHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=str(root), **kwargs)

        def log_message(self, format, *args):  # the JSON log is the record
            pass

        def _record(self, body=None):
            entry = {
                "time": time.time(),
                "method": self.command,
                "path": self.path,
                "headers": {k: v for k, v in self.headers.items() if k in HEADERS_OF_INTEREST},
            }
            if body is not None:
                entry["body"] = body[:BODY_LIMIT].decode("utf-8", "replace")
            log.write(entry)

        def _read_body(self):
            length = int(self.headers.get("Content-Length") or 0)
            return self.rfile.read(length) if length > 0 else b""

        def _empty(self, status):
            self.send_response(status)
            self.send_header("Content-Length", "0")
            self.send_header("Cache-Control", "no-store")
            self.end_headers()

        def end_headers(self):
            self.send_header("Cache-Control", "no-store")
            if any(urlsplit(self.path).path.startswith(prefix) for prefix in isolate):
                self.send_header("Cross-Origin-Opener-Policy", "same-origin")
                self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
            super().end_headers()

        def do_GET(self):
            self._record()
            path = urlsplit(self.path).path
            if path == "/report":
                self._empty(204)
                return
            if path == "/flag":
                self._empty(204 if urlsplit(self.path).query in flags else 404)
                return
            if path in redirects:
                self.send_response(302)
                self.send_header("Location", redirects[path])
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if path in served:
                data = served[path].read_bytes()
                self.send_response(200)
                self.send_header("Content-Type", self.guess_type(str(served[path])))
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)
                return
            if play_file is not None and (path in ("/play/", "/play/index.html") or path in also):
                data = play_file.read_bytes()
                if play_delay > 0:
                    time.sleep(play_delay)
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                if play_trickle > 0:
                    head = max(len(data) - 64, 0)
                    self.wfile.write(data[:head])
                    self.wfile.flush()
                    time.sleep(play_trickle)
                    data = data[head:]
                self.wfile.write(data)
                return
            super().do_GET()

        def do_HEAD(self):
            self._record()
            super().do_HEAD()

        def do_POST(self):
            body = self._read_body()
            self._record(body)
            parts = urlsplit(self.path)
            if parts.path == "/report":
                self._empty(204)
            elif parts.path == "/flag":
                flags.add(parts.query)
                self._empty(204)
            else:
                self._empty(405)

    Handler.extensions_map = {**Handler.extensions_map, ".js": "text/javascript", ".mjs": "text/javascript",
                              ".wasm": "application/wasm"}
    return Handler


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


class Server6(Server):
    address_family = socket.AF_INET6

    def server_bind(self):
        self.socket.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
        super().server_bind()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=48443)
    parser.add_argument("--cert", default="build/dev-cert/cert.pem")
    parser.add_argument("--key", default="build/dev-cert/key.pem")
    parser.add_argument("--root", default=str(HERE / "www"))
    parser.add_argument("--log", default=None, help="append one JSON line per request here")
    parser.add_argument("--play", default=None, help="serve this file at /play/")
    parser.add_argument("--also", action="append", default=[], metavar="PATH",
                        help="serve the --play file at PATH too, exactly there (repeatable)")
    parser.add_argument("--play-delay", type=float, default=0.0, metavar="SECONDS",
                        help="answer the play page only after SECONDS of silence")
    parser.add_argument("--play-trickle", type=float, default=0.0, metavar="SECONDS",
                        help="send the play page's last 64 bytes SECONDS after the rest")
    parser.add_argument("--isolate", action="append", default=[], metavar="PREFIX",
                        help="ask for cross-origin isolation on paths under PREFIX (repeatable)")
    parser.add_argument("--serve", action="append", default=[], metavar="PATH=FILE",
                        help="serve FILE at exactly PATH (repeatable)")
    parser.add_argument("--redirect", action="append", default=[], metavar="PATH=LOCATION",
                        help="answer PATH with a redirect to LOCATION (repeatable)")
    args = parser.parse_args()
    redirects = {}
    for item in args.redirect:
        path, _, location = item.partition("=")
        if not path.startswith("/") or not location:
            parser.error(f"--redirect: want PATH=LOCATION, got {item}")
        redirects[path] = location
    served = {}
    for item in args.serve:
        path, _, file = item.partition("=")
        if not path.startswith("/") or not Path(file).is_file():
            parser.error(f"--serve: want PATH=FILE with an existing file, got {item}")
        served[path] = Path(file).resolve()

    root = Path(args.root).resolve()
    play_file = Path(args.play).resolve() if args.play else None
    if play_file is not None and not play_file.is_file():
        parser.error(f"--play: no such file: {play_file}")
    log = RequestLog(args.log)

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    handler = make_handler(root, play_file, log, frozenset(args.also), tuple(args.isolate), served,
                           args.play_delay, args.play_trickle, redirects)

    servers = [Server(("127.0.0.1", args.port), handler)]
    try:
        servers.append(Server6(("::1", args.port), handler))
    except OSError:
        pass  # no IPv6 loopback here
    for server in servers:
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)

    threads = [threading.Thread(target=s.serve_forever, daemon=True) for s in servers]
    for t in threads:
        t.start()
    print(f"serving {root} on https://localhost:{args.port}/ (pid {os.getpid()})", flush=True)
    try:
        for t in threads:
            t.join()
    except KeyboardInterrupt:
        pass
    finally:
        for server in servers:
            server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
