#!/usr/bin/env python3
"""End-to-end benchmark of the client, in one run on this machine.

Serves a bench page at /play/ over loopback HTTPS, starts the real client
under Xvfb and measures: the whole pack into the page through the bridge
(one call at a time and 8 in flight), the same files from a loopback nginx,
the in-process floor (the store, memcpy), bridge latencies, start-up against
a bare web view, and the UI process's resident memory.

usage: run_bench.py BUILD_DIR CERT_DIR HOST
"""

import http.server
import json
import os
import shutil
import signal
import socket
import ssl
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
from pathlib import Path

HERE = Path(__file__).resolve().parent
DEADLINE = 600  # seconds for the whole-pack phases on a loaded machine
START_QUERY = "client=desktop&client_version=0.3.0&model_pack=1"


class Recorder:
    """What the in-process server saw, with monotonic arrival times."""

    def __init__(self):
        self.cond = threading.Condition()
        self.events = []  # (name, time, payload)
        self.released = set()
        self.page = b""
        self.config = {"nginx": None, "rounds": 3}

    def record(self, name, payload=None):
        with self.cond:
            self.events.append((name, time.monotonic(), payload))
            self.cond.notify_all()

    def wait_for(self, name, after=0.0, timeout=DEADLINE):
        end = time.monotonic() + timeout
        with self.cond:
            while True:
                for ev in self.events:
                    if ev[0] == name and ev[1] >= after:
                        return ev
                left = end - time.monotonic()
                if left <= 0:
                    raise TimeoutError(f"no {name} within {timeout}s")
                self.cond.wait(left)

    def release(self, step):
        with self.cond:
            self.released.add(step)
            self.cond.notify_all()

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
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            if url.path == "/play/":
                rec.record("play", url.query)
                self.reply(200, rec.page, "text/html; charset=utf-8")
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


class Procs:
    """Every process this run starts, stopped on the way out."""

    def __init__(self):
        self.procs = []

    def start(self, args, **kw):
        p = subprocess.Popen(args, start_new_session=True, **kw)
        self.procs.append(p)
        return p

    def stop(self, p, timeout=10):
        if p.poll() is None:
            try:
                os.killpg(p.pid, signal.SIGTERM)
                p.wait(timeout)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                try:
                    os.killpg(p.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                p.wait()

    def stop_all(self):
        for p in reversed(self.procs):
            self.stop(p)


def free_display():
    for n in range(90, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    raise RuntimeError("no free X display")


def wait_until(cond, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if cond():
            return
        time.sleep(0.05)
    raise TimeoutError(what)


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def extract_pack(build, out):
    """The pack's files by path, through the program's own store."""
    manifest = json.loads((build / "src/model_pack/pack/manifest.json").read_text())
    tool = build / "talmire-pack"
    pack = build / "src/model_pack/pack"
    by_digest = {}
    for path, entry in manifest["files"].items():
        digest = entry["sha256"]
        if digest not in by_digest:
            by_digest[digest] = subprocess.run([str(tool), "read", str(pack), digest],
                                               check=True, capture_output=True).stdout
        target = out / "files" / path.lstrip("/")
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(by_digest[digest])
    return manifest


def start_nginx(procs, tmp, root, port, cert, key, origin):
    conf = tmp / "nginx.conf"
    conf.write_text(f"""
worker_processes 2;
daemon off;
pid {tmp}/nginx.pid;
error_log {tmp}/nginx-error.log warn;
events {{ worker_connections 256; }}
http {{
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 100000;
  client_body_temp_path {tmp}/body; proxy_temp_path {tmp}/proxy; fastcgi_temp_path {tmp}/fcgi;
  uwsgi_temp_path {tmp}/uwsgi; scgi_temp_path {tmp}/scgi;
  types {{ application/octet-stream bin; }}
  default_type application/octet-stream;
  server {{
    listen 127.0.0.1:{port} ssl http2;
    ssl_certificate {cert};
    ssl_certificate_key {key};
    root {root};
    add_header Access-Control-Allow-Origin "{origin}" always;
    add_header Cache-Control "no-store" always;
  }}
}}
""")
    p = procs.start(["nginx", "-c", str(conf), "-p", str(tmp)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def listening():
        with socket.socket() as s:
            return s.connect_ex(("127.0.0.1", port)) == 0
    wait_until(listening, 30, "nginx did not start")
    return p


def in_process_floor(build):
    exe = build / "talmire-bench-store"
    if not exe.exists():
        return {}
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([str(exe), f"--benchmark_out={out.name}", "--benchmark_out_format=json"],
                       check=True, stdout=subprocess.DEVNULL)
        results = json.load(open(out.name))
    floor = {}
    for b in results["benchmarks"]:
        if "bytes_per_second" in b:
            floor[b["name"].split("/")[0].removeprefix("BM_")] = b["bytes_per_second"] / 1e6
    return floor


def measure_startup(procs, rec, exe_args, env, runs):
    first, loaded = [], []
    for _ in range(runs):
        t0 = time.monotonic()
        p = procs.start(exe_args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ev = rec.wait_for("play", after=t0, timeout=120)
        first.append((ev[1] - t0) * 1000)
        lv = rec.wait_for("loaded", after=t0, timeout=120)
        loaded.append((lv[1] - t0) * 1000)
        procs.stop(p)
    return first, loaded


def main():
    build, cert_dir, host = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve(), sys.argv[3]
    hostname, _, port = host.partition(":")
    port = int(port or 443)
    nginx_port = port + 1
    cert, key = cert_dir / "cert.pem", cert_dir / "key.pem"
    client = build / "talmire-client"
    bare = build / "talmire-bare-webview"
    start_url = f"https://{host}/play/?{START_QUERY}"

    procs = Procs()
    tmp = Path(tempfile.mkdtemp(prefix="talmire-bench-"))
    tmp.chmod(0o755)  # nginx workers may run as another user
    rec = Recorder()
    server = None
    try:
        print("extracting the pack for nginx ...", flush=True)
        manifest = extract_pack(build, tmp / "www")
        print("in-process floor ...", flush=True)
        floor = in_process_floor(build)

        display = free_display()
        procs.start(["Xvfb", f":{display}", "-screen", "0", "1920x1200x24", "-nolisten", "tcp"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(f"/tmp/.X11-unix/X{display}"), 30, "Xvfb did not start")
        env = dict(os.environ, DISPLAY=f":{display}", XDG_DATA_HOME=str(tmp / "data"),
                   XDG_CACHE_HOME=str(tmp / "cache"), XDG_CONFIG_HOME=str(tmp / "config"),
                   NO_AT_BRIDGE="1", GDK_BACKEND="x11")
        env.pop("WAYLAND_DISPLAY", None)
        server = Server(port, str(cert), str(key), rec)
        start_nginx(procs, tmp, tmp / "www", nginx_port, cert, key, f"https://{host}")

        # Start-up, alternating the client and a bare web view on the same address.
        print("start-up ...", flush=True)
        rec.page = (HERE / "startup_page.html").read_bytes()
        startup = {"client": ([], []), "bare": ([], [])}
        for _ in range(5):
            for name, args in (("client", [str(client)]), ("bare", [str(bare), start_url])):
                f, l = measure_startup(procs, rec, args, env, 1)
                startup[name][0].extend(f)
                startup[name][1].extend(l)

        # Throughput, latency and memory in one client run.
        print("whole-pack transfers ...", flush=True)
        rec.page = (HERE / "bench_page.html").read_bytes()
        rec.config = {"nginx": f"https://{hostname}:{nginx_port}", "rounds": 3}
        t0 = time.monotonic()
        p = procs.start([str(client)], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        rss = {}
        for step in ["ready"] + [f"pass-{i}" for i in range(1, 6)]:
            rec.wait_for("sync:" + step, after=t0)
            rss[step] = rss_kib(p.pid)
            rec.release(step)
        report = rec.wait_for("report", after=t0)[2]
        procs.stop(p)
        if "error" in report:
            raise RuntimeError("bench page failed: " + report["error"])

        print_table(report, floor, startup, rss)
    finally:
        if server:
            server.close()
        procs.stop_all()
        shutil.rmtree(tmp, ignore_errors=True)


def mbps(run):
    return run["bytes"] / 1e6 / (run["ms"] / 1000)


def print_table(r, floor, startup, rss):
    mb = r["bytes"] / 1e6
    print()
    print(f"Whole pack: {r['files']} files, {mb:.1f} MB unpacked; best of {r['rounds']} rounds")
    print(f"{'path':<38}{'ms':>10}{'MB/s':>10}")
    rows = [("bridge, one call at a time", "bridge_1"), ("bridge, 8 in flight", "bridge_8"),
            ("nginx HTTPS, one request at a time", "nginx_1"), ("nginx HTTPS, 8 in flight", "nginx_8")]
    for label, key in rows:
        if key in r:
            print(f"{label:<38}{r[key]['ms']:>10.1f}{mbps(r[key]):>10.0f}")
    for name, v in floor.items():
        print(f"{'in-process ' + name:<38}{'':>10}{v:>10.0f}")
    small = r["small_read_bytes"]
    for label, key in ((f"{r['files']} calls of {small} B, one at a time", "calls_1"),
                       (f"{r['files']} calls of {small} B, 8 in flight", "calls_8")):
        if key in r:
            print(f"{label:<38}{r[key]['ms']:>10.1f}")
    print()
    il, sl = r["index_latency"], r["small_read_latency"]
    n = il["batch"]
    print(f"model_pack_index round trip: median {il['median']:.3f} ms, p99 {il['p99']:.3f} ms "
          f"(400 calls; per-call means of batches of {n}: the page's clock ticks in whole ms)")
    print(f"{r['small_read_bytes']}-byte read round trip: median {sl['median']:.3f} ms, p99 {sl['p99']:.3f} ms")
    print()
    cf, cl = startup["client"]
    bf, bl = startup["bare"]
    print("start-up, median of 5 (alternating runs):")
    print(f"  to the play page's first request: client {statistics.median(cf):.0f} ms, "
          f"bare web view {statistics.median(bf):.0f} ms, ratio {statistics.median(cf) / statistics.median(bf):.2f}")
    print(f"  to the load event:                client {statistics.median(cl):.0f} ms, "
          f"bare web view {statistics.median(bl):.0f} ms, ratio {statistics.median(cl) / statistics.median(bl):.2f}")
    print()
    print("UI process resident memory (MiB): " + ", ".join(f"{k} {v / 1024:.1f}" for k, v in rss.items()))
    print(f"  growth from pass 2 to pass 5: {(rss['pass-5'] - rss['pass-2']) / 1024:+.1f} MiB")
    print(f"  pass 5 above ready: {(rss['pass-5'] - rss['ready']) / 1024:+.1f} MiB "
          f"(target: at most the 64 MiB arena + 32 MiB)")
    print()
    print("ratios:")
    if "nginx_8" in r:
        print(f"  bridge/nginx, 8 in flight:         {mbps(r['bridge_8']) / mbps(r['nginx_8']):.2f}x")
        print(f"  bridge/nginx, one at a time:       {mbps(r['bridge_1']) / mbps(r['nginx_1']):.2f}x")
    for name, v in floor.items():
        print(f"  bridge 8 in flight / {name}: {mbps(r['bridge_8']) / v:.2f}")
    if "ZlibInflateAll" in floor:
        print(f"  bridge / zlib inflate, 8 in flight: {mbps(r['bridge_8']) / floor['ZlibInflateAll']:.2f} "
              f"(target >= 0.75)")
    if "nginx_8" in r:
        print(f"  targets: bridge/nginx >= 8x with 8 in flight, >= 5x one at a time")
    # How much of each whole-pack time the calls alone take (same count, no bytes).
    for mode, whole, calls in (("one at a time", "bridge_1", "calls_1"),
                               ("8 in flight", "bridge_8", "calls_8")):
        share = r[calls]["ms"] / r[whole]["ms"]
        print(f"  calls alone / whole pack, {mode}: {share:.2f}")


if __name__ == "__main__":
    main()
