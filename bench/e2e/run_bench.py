#!/usr/bin/env python3
"""End-to-end benchmark of the client against a baseline build, in one run.

Serves a bench page at /play/ over loopback HTTPS and, for several rounds,
starts a fresh client of each build in turn (alternating which goes first)
under Xvfb. Each fresh client times its first `model_pack_index` call, its
first whole-pack read (8 in flight), the same read again at once, three more
(best of 3), one call at a time, calls without bytes, the same files from a
loopback nginx, and bridge latencies; the runner samples the UI process's
RssAnon, RssFile and RssShmem at ready and after each of the five whole-pack
reads, and collects the trace lines the client prints to its standard error
with TALMIRE_BRIDGE_TRACE=1 for the window of the first read.

Each round also runs the peer: a bare web view in a fresh process reading
the same files from a loopback nginx with no cache, then filling the
engine's HTTP cache from a second nginx server that allows caching; a new
bare process with the same cache folder then reads them again, and its
first read is the peer figure. Start-up to the play page's first request is
measured for both builds and the bare web view.

Prints each figure's median and spread (min-max) over the rounds for both
builds and the ratio now/baseline, then the targets with PASS/MISS.

usage: run_bench.py --build DIR --base DIR --certs DIR --host HOST
                    [--rounds N] [--store-json FILE]
"""

import argparse
import concurrent.futures
import http.server
import json
import os
import shutil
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

sys.path.insert(0, str(Path(__file__).resolve().parent.parent.parent / "tests" / "e2e"))
# The end-to-end tests' own: whether a process group lives, and what holds a
# port ("pid N (command line)"), None when it can be bound.
from harness import TRACE_PREFIX, group_alive, kill_group, parse_trace, port_holder  # noqa: E402
from loop_probe import LoopProbe  # noqa: E402

HERE = Path(__file__).resolve().parent
DEADLINE = 600  # seconds for the whole-pack phases on a loaded machine
START_DEADLINE = 120  # seconds for a web engine to start on a loaded machine
START_QUERY = "client=desktop&client_version=0.3.0&model_pack=1"
MIB = 1024  # /proc figures are in KiB
ARENA_MIB = 64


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
        p = subprocess.Popen(args, start_new_session=True, stdin=subprocess.DEVNULL, **kw)
        self.procs.append(p)
        return p

    def stop(self, p, timeout=10):
        """Ends the process and its group (a web engine's helpers), SIGKILL
        after `timeout` seconds."""
        kill_group(p, timeout)
        # Forgotten once ended, so that no later stop signals a group whose
        # id the system has given to someone else's process since.
        if p in self.procs and not group_alive(p.pid):
            self.procs.remove(p)

    def stop_all(self):
        for p in reversed(self.procs):
            self.stop(p)


def start_display(procs):
    """Xvfb on a display it picks itself; returns ':N'."""
    read_fd, write_fd = os.pipe()
    try:
        procs.start(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1200x24", "-nolisten", "tcp"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_fd,))
    finally:
        os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        number = pipe.readline().strip()
    if not number:
        raise RuntimeError("Xvfb did not report a display")
    return ":" + number


def wait_until(cond, timeout, what, interval=0.05):
    end = time.monotonic() + timeout
    while True:
        value = cond()
        if value:
            return value
        if time.monotonic() > end:
            raise TimeoutError(what)
        time.sleep(interval)


def rss_parts(pid):
    """RssAnon, RssFile and RssShmem of `pid` in KiB."""
    parts = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("RssAnon", "RssFile", "RssShmem"):
                parts[key] = int(value.split()[0])
    return parts


def descendants(pid):
    """`pid` and every process below it (the engine's processes run under
    its sandbox helper)."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    out, todo = [], [pid]
    while todo:
        q = todo.pop()
        out.append(q)
        todo += children.get(q, [])
    return out


def thread_group(proc_name, root, pid, tid, name):
    """Which part of the client a thread's CPU time counts to."""
    if pid == root:
        if tid == pid:
            return "ui main thread"
        return {"talmire-calls": "ui command workers", "talmire-arena": "ui arena maker"}.get(name, "ui other threads")
    if proc_name.startswith("WebKitWebProces"):
        if tid == pid:
            return "web main thread"
        if "Compositor" in name:
            return "web compositor"
        if name.startswith("Skia"):
            return "web painting"
        return "web other threads"
    if proc_name.startswith("WebKitNetworkPr"):
        return "network process"
    return "other processes"


def cpu_by_group(root):
    """CPU ms of the client's process tree so far, by thread_group: the
    scheduler's run time (ns) where the kernel keeps it, else clock ticks."""
    tick = 1000 / os.sysconf("SC_CLK_TCK")
    groups = {}
    for pid in descendants(root):
        try:
            with open(f"/proc/{pid}/comm") as f:
                proc_name = f.read().strip()
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tids:
            base = f"/proc/{pid}/task/{tid}"
            try:
                with open(base + "/comm") as f:
                    name = f.read().strip()
                try:
                    with open(base + "/schedstat") as f:
                        ms = int(f.read().split()[0]) / 1e6
                except OSError:
                    with open(base + "/stat") as f:
                        fields = f.read().rsplit(")", 1)[1].split()
                    ms = (int(fields[11]) + int(fields[12])) * tick
            except (OSError, ValueError, IndexError):
                continue  # the thread ended meanwhile
            key = thread_group(proc_name, root, pid, int(tid), name)
            groups[key] = groups.get(key, 0.0) + ms
    return groups


def cpu_between(before, after):
    """CPU ms per group spent between two cpu_by_group samples (threads that
    ended meanwhile are lost to it)."""
    return {k: max(0.0, after.get(k, 0.0) - before.get(k, 0.0)) for k in set(before) | set(after)}


def smaps_by_kind(pid):
    """Resident KiB of `pid` by what is mapped: the executable (with the
    compiled-in pack), other files (libraries, fonts, the engine's data),
    each memory file by name, other shared memory, the heap and the rest of
    anonymous memory."""
    exe = os.readlink(f"/proc/{pid}/exe")
    kinds = {}
    name = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            fields = line.split()
            if not fields[0].endswith(":"):  # a mapping's header line
                path = " ".join(fields[5:])
                if path.startswith("/memfd:"):
                    name = "memory file " + path.removeprefix("/memfd:").removesuffix(" (deleted)")
                elif path.startswith("/SYSV"):
                    name = "System V shared memory"
                elif path.startswith("/dev/shm/"):
                    name = "POSIX shared memory"
                elif path == exe:
                    name = "the executable"
                elif path.startswith("/"):
                    name = "other files"
                elif path == "[heap]":
                    name = "heap"
                else:
                    name = "other anonymous" if not path or path.startswith("[anon") else path
            elif fields[0] == "Rss:":
                kinds[name] = kinds.get(name, 0) + int(fields[1])
    return kinds


def extract_pack(build, cache):
    """The pack's files by path under cache/REVISION/files, through the
    program's own store; kept for the next run of the same pack."""
    manifest = json.loads((build / "src/model_pack/pack/manifest.json").read_text())
    root = cache / manifest["revision"]
    done = root / "complete"
    if done.exists():
        return manifest, root
    tool = build / "talmire-pack"
    pack = build / "src/model_pack/pack"
    digests = sorted({entry["sha256"] for entry in manifest["files"].values()})

    def read(digest):
        return digest, subprocess.run([str(tool), "read", str(pack), digest], check=True,
                                      capture_output=True).stdout
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        by_digest = dict(pool.map(read, digests))
    for path, entry in manifest["files"].items():
        target = root / "files" / path.lstrip("/")
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(by_digest[entry["sha256"]])
    done.write_text("")
    return manifest, root


def start_nginx(procs, tmp, root, ports, cert, key, origin):
    """Two servers over the same files: ports[0] forbids caching (the
    figures over the network), ports[1] allows it for a year and logs every
    request (the engine's HTTP cache); returns that log's path."""
    log = tmp / "cache-access.log"
    conf = tmp / "nginx.conf"
    common = f"""
    ssl_certificate {cert};
    ssl_certificate_key {key};
    root {root};
    add_header Access-Control-Allow-Origin "{origin}" always;"""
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
  log_format bench '$status $request_uri';
  server {{
    listen 127.0.0.1:{ports[0]} ssl http2;{common}
    add_header Cache-Control "no-store" always;
  }}
  server {{
    listen 127.0.0.1:{ports[1]} ssl http2;{common}
    add_header Cache-Control "max-age=31536000" always;
    access_log {log} bench;
  }}
}}
""")
    p = procs.start(["nginx", "-c", str(conf), "-p", str(tmp)], stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)

    def listening():
        if p.poll() is not None:
            raise RuntimeError("nginx ended: " + (tmp / "nginx-error.log").read_text(errors="replace"))
        for port in ports:
            with socket.socket() as s:
                if s.connect_ex(("127.0.0.1", port)) != 0:
                    return False
        return True
    wait_until(listening, 30, "nginx did not start")
    return log


def tail(path, lines=20):
    """The last lines of a process's output that are not trace lines."""
    text = path.read_text(errors="replace").splitlines() if path.exists() else []
    return "\n".join([line for line in text if not line.startswith(TRACE_PREFIX)][-lines:])


def log_lines(path):
    return path.read_text().splitlines() if path.exists() else []


def tree_size(root):
    """(bytes, files) under `root`, each file once however many links it
    has (the engine's cache links a body from its record)."""
    seen = {}
    for dirpath, _, names in os.walk(root):
        for name in names:
            try:
                st = os.lstat(os.path.join(dirpath, name))
            except OSError:
                continue
            seen[(st.st_dev, st.st_ino)] = st.st_size
    return sum(seen.values()), len(seen)


def wait_settled(root, timeout=120, quiet=1.0):
    """Waits until nothing under `root` has changed for `quiet` seconds: the
    engine writes its cache entries after the page has its responses."""
    last, since = None, time.monotonic()
    end = since + timeout
    while True:
        now = tree_size(root)
        t = time.monotonic()
        if now != last:
            last, since = now, t
        elif t - since >= quiet:
            return now
        if t > end:
            raise TimeoutError(f"{root} still changing after {timeout}s")
        time.sleep(0.1)


def read_floor(store_json, build):
    """MB/s of each in-process benchmark of talmire-bench-store, from its
    JSON output (run here when bench.sh did not pass one)."""
    if store_json is None:
        exe = build / "talmire-bench-store"
        if not exe.exists():
            return {}
        with tempfile.NamedTemporaryFile(suffix=".json") as out:
            subprocess.run([str(exe), f"--benchmark_out={out.name}", "--benchmark_out_format=json"],
                           check=True, stdout=subprocess.DEVNULL)
            results = json.loads(Path(out.name).read_text())
    else:
        results = json.loads(Path(store_json).read_text())
    floor = {}
    for b in results["benchmarks"]:
        if "bytes_per_second" in b:
            floor[b["name"].split("/")[0].removeprefix("BM_")] = b["bytes_per_second"] / 1e6
    return floor


class Bench:
    def __init__(self, args):
        self.builds = {"now": Path(args.build).resolve(), "base": Path(args.base).resolve()}
        cert_dir = Path(args.certs).resolve()
        self.cert, self.key = cert_dir / "cert.pem", cert_dir / "key.pem"
        self.host = args.host
        hostname, _, port = args.host.partition(":")
        self.hostname, self.port = hostname, int(port or 443)
        self.nginx_ports = (self.port + 1, self.port + 2)
        self.rounds = args.rounds
        self.store_json = args.store_json
        self.files_cache = Path(args.files_cache).resolve() if args.files_cache else None
        self.procs = Procs()
        self.tmp = Path(tempfile.mkdtemp(prefix="talmire-bench-"))
        self.tmp.chmod(0o755)  # nginx workers may run as another user
        self.rec = Recorder()
        self.display = None
        self.access_log = None  # the cacheable server's request log, once nginx runs
        self.homes = 0
        if self.files_cache is None:
            self.files_cache = self.tmp / "www"

    # -- set-up -------------------------------------------------------------

    def check_ports(self):
        for port, what in ((self.port, "the game host both builds were built for"),
                           (self.nginx_ports[0], "nginx, no cache"),
                           (self.nginx_ports[1], "nginx, cacheable")):
            holder = port_holder(port)
            if holder is not None:
                raise SystemExit(f"port {port} ({what}) is taken by {holder}; free it or bench another host")

    def new_home(self):
        self.homes += 1
        home = self.tmp / f"home-{self.homes}"
        for sub in ("data", "config", "cache", "state", "runtime"):
            (home / sub).mkdir(parents=True, mode=0o700)
        return home

    def env(self, home, **extra):
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "TALMIRE_BRIDGE_TRACE")}
        env.update(DISPLAY=self.display, HOME=str(home), XDG_DATA_HOME=str(home / "data"),
                   XDG_CONFIG_HOME=str(home / "config"), XDG_CACHE_HOME=str(home / "cache"),
                   XDG_STATE_HOME=str(home / "state"), XDG_RUNTIME_DIR=str(home / "runtime"),
                   NO_AT_BRIDGE="1", GDK_BACKEND="x11", **extra)
        return env

    # -- runs ---------------------------------------------------------------

    def startup(self, args):
        """ms to the play page's first request and to its load event."""
        self.rec.reset((HERE / "startup_page.html").read_bytes(), {})
        stderr_path = self.tmp / f"startup-{self.homes + 1}.stderr"
        t0 = time.monotonic()
        with open(stderr_path, "wb") as err:
            p = self.procs.start(args, env=self.env(self.new_home()), stdout=subprocess.DEVNULL, stderr=err)
        try:
            first = self.rec.wait_for("play", after=t0, timeout=START_DEADLINE, proc=p)[1]
            loaded = self.rec.wait_for("loaded", after=t0, timeout=START_DEADLINE, proc=p)[1]
        except (RuntimeError, TimeoutError) as e:
            raise RuntimeError(f"{e}; its standard error ends:\n{tail(stderr_path)}") from None
        finally:
            self.procs.stop(p)
        return (first - t0) * 1000, (loaded - t0) * 1000

    def client_run(self, name, traced=False):
        """One fresh client of build `name` through the bench page; with
        `traced`, printing its timing lines (which cost the run itself:
        its figures then serve only the breakdown)."""
        self.rec.reset((HERE / "bench_page.html").read_bytes(),
                       {"nginx": f"https://{self.hostname}:{self.nginx_ports[0]}", "rounds": 3})
        stderr_path = self.tmp / f"client-{name}-{self.homes + 1}.stderr"
        t0 = time.monotonic()
        with open(stderr_path, "wb") as err:
            p = self.procs.start([str(self.builds[name] / "talmire-client")],
                                 env=self.env(self.new_home(), **({"TALMIRE_BRIDGE_TRACE": "1"} if traced else {})),
                                 stdout=subprocess.DEVNULL, stderr=err)
        probe = None
        try:
            mem, marks, cpu = {}, {}, {}
            for step in ["ready"] + [f"pass-{i}" for i in range(1, 6)]:
                arrived = self.rec.wait_for("sync:" + step, after=t0, proc=p)[1]
                if step == "ready":
                    # The main loop, timed from outside from here to the report.
                    probe = LoopProbe(self.display, self.client_window(p.pid)).__enter__()
                cpu[step] = cpu_by_group(p.pid)
                mem[step] = rss_parts(p.pid)
                if step in ("ready", "pass-1", "pass-5"):
                    mem[step]["smaps"] = smaps_by_kind(p.pid)
                marks[step] = (arrived, self.rec.release(step))
            report = self.rec.wait_for("report", after=t0, proc=p)[2]
        except (RuntimeError, TimeoutError) as e:
            raise RuntimeError(f"{e}; its standard error ends:\n{tail(stderr_path)}") from None
        finally:
            if probe is not None:
                probe.__exit__(None, None, None)
            self.procs.stop(p)
        report["loop_worst_ms"] = probe.worst * 1000 if probe and not probe.missing else float("nan")
        if "error" in report:
            raise RuntimeError(f"bench page failed in the {name} build: " + report["error"])
        # The first read runs from the page's release at `ready` to its
        # arrival at `pass-1`.
        window = (marks["ready"][1] * 1000, marks["pass-1"][0] * 1000)
        trace = parse_trace(stderr_path.read_text(errors="replace"))
        # CPU of each read: from the sample before it to the one after.
        steps = ["ready"] + [f"pass-{i}" for i in range(1, 6)]
        passes = [cpu_between(cpu[a], cpu[b]) for a, b in zip(steps, steps[1:])]
        return {"report": report, "mem": mem, "window": window, "trace": trace, "cpu": passes}

    def client_window(self, pid):
        """The X window of the client `pid`."""
        def find():
            out = subprocess.run(["xdotool", "search", "--pid", str(pid), "--onlyvisible", "--name", "."],
                                 capture_output=True, text=True, env={**os.environ, "DISPLAY": self.display})
            return out.stdout.split()[:1]
        return int(wait_until(find, 60, "the client's window")[0])

    def peer_run(self, files):
        """The bare web view: first reads from nginx without cache and (to
        fill the engine's cache) from the cacheable server in one fresh
        process, then a new process on the same cache folder reads from the
        warm cache."""
        bare = str(self.builds["now"] / "talmire-bare-webview")
        url = f"https://{self.host}/play/?{START_QUERY}"
        home = self.new_home()
        env = self.env(home)
        nginx = f"https://{self.hostname}:{self.nginx_ports[0]}"
        cacheable = f"https://{self.hostname}:{self.nginx_ports[1]}"
        out = {}
        for step, reads in (("fill", [("nginx", nginx), ("fill", cacheable)]), ("warm", [("warm", cacheable)])):
            self.rec.reset((HERE / "peer_page.html").read_bytes(),
                           {"files": files, "reads": [{"name": n, "origin": o} for n, o in reads]})
            logged = len(log_lines(self.access_log))
            t0 = time.monotonic()
            p = self.procs.start([bare, url], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                for name, _ in reads:
                    for mark in ("before-", "after-"):
                        self.rec.wait_for("sync:" + mark + name, after=t0, proc=p)
                        self.rec.release(mark + name)
                report = self.rec.wait_for("report", after=t0, proc=p)[2]
                if "error" in report:
                    raise RuntimeError("peer page failed: " + report["error"])
                if step == "fill":
                    out["cache_bytes"], out["cache_files"] = wait_settled(home / "cache")
            finally:
                self.procs.stop(p)
            seen = log_lines(self.access_log)[logged:]
            out[step + "_requests"] = {status: sum(1 for line in seen if line.startswith(status + " /files/"))
                                       for status in sorted({line.split()[0] for line in seen})}
            for name, _ in reads:
                out[name] = report[name]
        return out

    # -- the whole run --------------------------------------------------------

    def run(self):
        server = None
        try:
            self.check_ports()
            print("extracting the pack for nginx ...", flush=True)
            manifest, www = extract_pack(self.builds["now"], self.files_cache)
            files = [{"path": p, "size": e["size"]} for p, e in manifest["files"].items()]
            floor = read_floor(self.store_json, self.builds["now"])
            self.display = start_display(self.procs)
            server = Server(self.port, str(self.cert), str(self.key), self.rec)
            self.access_log = start_nginx(self.procs, self.tmp, www, self.nginx_ports, self.cert,
                                          self.key, f"https://{self.host}")

            self.load = [os.getloadavg()[0]]
            runs = {"now": [], "base": [], "traced": []}
            startup = {"now": [], "base": [], "bare": []}
            peers = []
            bare_args = [str(self.builds["now"] / "talmire-bare-webview"), f"https://{self.host}/play/?{START_QUERY}"]
            for r in range(self.rounds):
                order = ["now", "base"] if r % 2 == 0 else ["base", "now"]
                print(f"round {r + 1}/{self.rounds}: start-up ...", flush=True)
                for name in order + ["bare"]:
                    args = bare_args if name == "bare" else [str(self.builds[name] / "talmire-client")]
                    startup[name].append(self.startup(args))
                for name in order:
                    t = time.monotonic()
                    run = self.client_run(name)
                    runs[name].append(run)
                    rep = run["report"]
                    print(f"round {r + 1}/{self.rounds}: {name:<4} first index {rep['first_index_ms']:.0f} ms, "
                          f"first read {rep['first_read']['ms']:.0f} ms, best of 3 {rep['bridge_8']['ms']:.0f} ms "
                          f"({time.monotonic() - t:.0f} s)", flush=True)
                t = time.monotonic()
                runs["traced"].append(self.client_run("now", traced=True))
                print(f"round {r + 1}/{self.rounds}: now, traced, for the breakdown "
                      f"({time.monotonic() - t:.0f} s)", flush=True)
                t = time.monotonic()
                peers.append(self.peer_run(files))
                pr = peers[-1]
                self.load.append(os.getloadavg()[0])
                print(f"round {r + 1}/{self.rounds}: bare web view, nginx {pr['nginx']['ms']:.0f} ms, "
                      f"warm cache {pr['warm']['ms']:.0f} ms, file requests during it {pr['warm_requests'] or 'none'} "
                      f"({time.monotonic() - t:.0f} s)", flush=True)
        finally:
            if server:
                server.close()
            self.procs.stop_all()
            shutil.rmtree(self.tmp, ignore_errors=True)
        print(f"load average (1 min) on this {os.cpu_count()}-core machine at the start and after each round: "
              + ", ".join(f"{v:.2f}" for v in self.load))
        Printer(runs, startup, peers, floor).print_all()


# -- trace ------------------------------------------------------------------

def trace_in_window(trace, window):
    """Per (side, event): [count, total ms, max ms] of the parts of events
    inside `window` (ms, the monotonic clock), and the same for events that
    ended before it."""
    begin, end = window
    inside, before = {}, {}
    for side, event, start, dur in trace:
        stop = start + dur
        if stop <= begin and not (dur == 0 and start == begin):
            bucket, part = before, dur
        else:
            part = min(stop, end) - max(start, begin)
            if part < 0 or start > end:
                continue
            bucket = inside
        acc = bucket.setdefault((side, event), [0, 0.0, 0.0])
        acc[0] += 1
        acc[1] += part
        acc[2] = max(acc[2], part)
    return inside, before


# -- printing ---------------------------------------------------------------

def med(values):
    return statistics.median(values) if values else float("nan")


def spread(values, fmt="{:.0f}"):
    """'median [min-max]'."""
    if not values:
        return "-"
    return f"{fmt.format(med(values))} [{fmt.format(min(values))}-{fmt.format(max(values))}]"


def ratio(a, b):
    return a / b if b else float("nan")


def ratio_text(a, b, width=10):
    r = ratio(a, b)
    return ("-" if r != r else f"{r:.2f}").rjust(width)


def mbps(run):
    return run["bytes"] / 1e6 / (run["ms"] / 1000)


def pct(values, p):
    s = sorted(values)
    return s[min(len(s) - 1, int(p * len(s)))]


def call_stats(read):
    """Per-call latency percentiles of one read, the time to its first
    reply, and its stalls: the longest wait between one reply and the next,
    and how many such waits were 10 ms or more."""
    lat = [end - start for start, end in read["calls"]]
    ends = sorted(end for _, end in read["calls"])
    gaps = [b - a for a, b in zip(ends, ends[1:])]
    return {"first_reply": ends[0], "p50": pct(lat, 0.5), "p90": pct(lat, 0.9), "max": max(lat),
            "gap_max": max(gaps, default=0.0), "gaps_10ms": sum(1 for g in gaps if g >= 10)}


class Printer:
    def __init__(self, runs, startup, peers, floor):
        self.runs, self.startup, self.peers, self.floor = runs, startup, peers, floor

    def fig(self, name, get):
        return [get(run) for run in self.runs[name]]

    def row(self, label, get, fmt="{:.0f}", width=40):
        now, base = self.fig("now", get), self.fig("base", get)
        print(f"{label:<{width}}{spread(now, fmt):>22}{spread(base, fmt):>22}{ratio_text(med(now), med(base))}")

    def header(self, title, width=40):
        print()
        print(title)
        print(f"{'':<{width}}{'now':>22}{'baseline':>22}{'now/base':>10}")

    def print_all(self):
        rep = self.runs["now"][0]["report"]
        print()
        print(f"Whole pack: {rep['files']} files, {rep['bytes'] / 1e6:.1f} MB unpacked. {len(self.runs['now'])} rounds, "
              f"a fresh client of each build per round; figures are median [min-max] over the rounds.")
        ticks = sorted({round(r["report"]["clock_tick_ms"], 3) for b in self.runs.values() for r in b})
        isolated = sorted({str(r["report"]["isolated"]).lower() for b in self.runs.values() for r in b})
        print(f"The page's clock (performance.now()) ticks in steps of {', '.join(f'{t:g}' for t in ticks)} ms "
              f"(page cross-origin isolated: {', '.join(isolated)}; this engine gives other pages whole ms).")
        self.first_read()
        self.calls()
        self.throughput()
        self.memory()
        self.cpu()
        self.trace()
        self.peer()
        self.start_up()
        self.targets()

    def first_read(self):
        self.header("The first read, in a fresh process (ms; 8 in flight)")
        self.row("first model_pack_index", lambda r: r["report"]["first_index_ms"], "{:.2f}")
        self.row("first whole-pack read", lambda r: r["report"]["first_read"]["ms"])
        self.row("  its first reply", lambda r: call_stats(r["report"]["first_read"])["first_reply"], "{:.1f}")
        self.row("the same read again, at once", lambda r: r["report"]["again"]["ms"])
        self.row("best of 3 after that", lambda r: r["report"]["bridge_8"]["ms"])
        self.row("first read / best of 3", lambda r: r["report"]["first_read"]["ms"] / r["report"]["bridge_8"]["ms"],
                 "{:.2f}")

    def calls(self):
        self.header("Per-call latency, invoke to resolve (ms): first read against the best of 3")
        for key, label in (("first_read", "first read"), ("bridge_8", "best of 3")):
            for stat in ("p50", "p90", "max"):
                self.row(f"{label}, {stat}", lambda r, k=key, s=stat: call_stats(r["report"][k])[s], "{:.1f}")
            self.row(f"{label}, longest wait between replies",
                     lambda r, k=key: call_stats(r["report"][k])["gap_max"], "{:.1f}")
            self.row(f"{label}, waits of 10 ms or more",
                     lambda r, k=key: call_stats(r["report"][k])["gaps_10ms"])

    def throughput(self):
        self.header("Best of 3 in one client (ms)")
        rows = [("bridge, 8 in flight", "bridge_8"), ("bridge, all at once", "bridge_all"),
                ("bridge, one call at a time", "bridge_1"),
                ("nginx HTTPS, 8 in flight", "nginx_8"), ("nginx HTTPS, one at a time", "nginx_1")]
        for label, key in rows:
            self.row(label, lambda r, k=key: r["report"][k]["ms"])
        self.row("bridge, 8 in flight (MB/s)", lambda r: mbps(r["report"]["bridge_8"]))
        rep = self.runs["now"][0]["report"]
        small = rep["small_read_bytes"]
        self.row(f"{rep['files']} calls of {small} B, 8 in flight", lambda r: r["report"]["calls_8"]["ms"])
        self.row(f"{rep['files']} calls of {small} B, one at a time", lambda r: r["report"]["calls_1"]["ms"])
        self.row("model_pack_index round trip, median", lambda r: r["report"]["index_latency"]["median"], "{:.2f}")
        self.row(f"{small}-byte read round trip, median", lambda r: r["report"]["small_read_latency"]["median"],
                 "{:.2f}")
        self.row(f"{small}-byte read round trip, p99", lambda r: r["report"]["small_read_latency"]["p99"], "{:.2f}")
        self.row("worst main-loop stall, ready to report (ms)", lambda r: r["report"]["loop_worst_ms"])
        print("  (round trips are per-call means of batches of 10)")
        for name, v in self.floor.items():
            print(f"{'in process: ' + name + ' (MB/s)':<40}{v:>22.0f}")

    def memory(self):
        print()
        print("UI process memory (MiB, median over the rounds): at ready and after each whole-pack read")
        steps = ["ready"] + [f"pass-{i}" for i in range(1, 6)]
        kinds = ("RssAnon", "RssFile", "RssShmem")
        print(f"{'':<10}" + "".join(f"{b + ' ' + k:>17}" for b in ("now", "base") for k in kinds))
        for step in steps:
            cells = [med(self.fig(b, lambda r, s=step, k=k: r["mem"][s][k] / MIB)) for b in ("now", "base")
                     for k in kinds]
            print(f"{step:<10}" + "".join(f"{c:>17.1f}" for c in cells))
        self.header("UI process memory, change (MiB)")
        for k in kinds:
            self.row(f"{k} after five reads minus at ready", lambda r, k=k: (r["mem"]["pass-5"][k]
                                                                            - r["mem"]["ready"][k]) / MIB, "{:.1f}")
            self.row(f"{k} first read minus at ready", lambda r, k=k: (r["mem"]["pass-1"][k]
                                                                      - r["mem"]["ready"][k]) / MIB, "{:.1f}")
        self.row("RssAnon + RssShmem after five reads - ready",
                 lambda r: sum(r["mem"]["pass-5"][k] - r["mem"]["ready"][k] for k in ("RssAnon", "RssShmem")) / MIB,
                 "{:.1f}")
        print(f"  target: RssAnon after five reads at most the arena ({ARENA_MIB} MiB) + 16 MiB above ready")
        print()
        print("UI process resident memory by mapping (MiB, /proc/PID/smaps, median over the rounds)")
        steps = ("ready", "pass-1", "pass-5")
        print(f"{'':<40}" + "".join(f"{b + ' ' + s:>13}" for b in ("now", "base") for s in steps))
        names = sorted({n for b in self.runs.values() for r in b for s in steps for n in r["mem"][s]["smaps"]})
        for n in names:
            cells = [med(self.fig(b, lambda r, s=s: r["mem"][s]["smaps"].get(n, 0) / MIB)) for b in ("now", "base")
                     for s in steps]
            if max(cells) >= 0.5 or n.startswith("memory file"):
                print(f"{n[:39]:<40}" + "".join(f"{c:>13.1f}" for c in cells))

    def cpu(self):
        """CPU time of the client's processes in the first read and in the
        read that was the best of 3, by process and thread."""
        def best_pass(r):
            ms = r["report"]["pass_ms"]
            return min(range(2, 5), key=lambda i: ms[i])

        groups = sorted({g for b in ("now", "base") for r in self.runs[b] for p in r["cpu"] for g in p})
        reads = (("first read", lambda r: r["cpu"][0], lambda r: r["report"]["first_read"]["ms"]),
                 ("best of 3", lambda r: r["cpu"][best_pass(r)], lambda r: r["report"]["bridge_8"]["ms"]))
        for label, pick, wall in reads:
            self.header(f"CPU time during the {label}, by process and thread (ms of CPU)")
            for g in groups:
                self.row(g, lambda r, g=g: pick(r).get(g, 0.0))
            self.row("all", lambda r: sum(pick(r).values()))
            self.row("all / the read's wall time (cores busy)", lambda r: sum(pick(r).values()) / wall(r), "{:.2f}")

    def trace(self):
        print()
        print("Where the first read's time goes (TALMIRE_BRIDGE_TRACE=1, in a traced run of this tree of its own")
        print("each round, since printing the lines costs the run; per round median over the rounds;")
        print("share = total / the first read's wall time, more than 1 where events overlap; events clipped")
        print("to the read's window)")
        for name in ("traced",):
            runs = self.runs[name]
            if not any(r["trace"] for r in runs):
                print(f"  {name}: no trace")
                continue
            table = {}
            for i, r in enumerate(runs):
                inside, before = trace_in_window(r["trace"], r["window"])
                wall = r["report"]["first_read"]["ms"]
                for where, part in (("during", inside), ("before", before)):
                    for key, (count, total, mx) in part.items():
                        table.setdefault((where,) + key, {})[i] = (count, total, mx, total / wall)
            print(f"  {name}: {'':<30}{'count':>8}{'total ms':>10}{'max ms':>9}{'share':>8}")
            for key in sorted(table, key=lambda k: (k[0] != "during", k[1], k[2])):
                per = [table[key].get(i, (0, 0.0, 0.0, 0.0)) for i in range(len(runs))]
                label = f"{key[0]} the read: {key[1]} {key[2]}"
                print(f"    {label:<36}{med([p[0] for p in per]):>8.0f}{med([p[1] for p in per]):>10.1f}"
                      f"{max(p[2] for p in per):>9.1f}"
                      + (f"{med([p[3] for p in per]):>8.2f}" if key[0] == "during" else ""))

    def peer(self):
        print()
        print("The peer: a bare web view in a fresh process, the same files, 8 in flight, arrayBuffer() of each (ms)")
        warm = [p["warm"]["ms"] for p in self.peers]
        ngx = [p["nginx"]["ms"] for p in self.peers]
        print(f"{'from the engine warm HTTP cache':<40}{spread(warm):>22}")
        print(f"  its first reply{'':<24}{spread([call_stats(p['warm'])['first_reply'] for p in self.peers], '{:.1f}'):>22}")
        print(f"{'from nginx, no-store':<40}{spread(ngx):>22}")
        for i, p in enumerate(self.peers):
            print(f"  round {i + 1}: cache filled with {p['cache_files']} files, {p['cache_bytes'] / 1e6:.1f} MB; "
                  f"file requests from the filling process {p['fill_requests']}, "
                  f"from the warm process {p['warm_requests'] or 'none'}")
        self.row("client first read / bare warm first read",
                 lambda r: r["report"]["first_read"]["ms"] / med(warm), "{:.2f}")

    def start_up(self):
        print()
        print("Start-up to the play page's first request and to its load event (ms)")
        for name in ("now", "base", "bare"):
            s = self.startup[name]
            print(f"  {name:<6} first request {spread([f for f, _ in s]):>18}, load event {spread([l for _, l in s]):>18}")
        print(f"  ratio to the bare web view (medians), first request: now "
              f"{ratio(med([f for f, _ in self.startup['now']]), med([f for f, _ in self.startup['bare']])):.2f}, "
              f"base {ratio(med([f for f, _ in self.startup['base']]), med([f for f, _ in self.startup['bare']])):.2f}")

    def targets(self):
        warm = med([p["warm"]["ms"] for p in self.peers])
        zlib = self.floor.get("ZlibInflateAll")
        rows = [
            ("first read <= 0.25x bare warm-cache first read", "<=", 0.25, "{:.2f}x",
             lambda r: r["report"]["first_read"]["ms"] / warm),
            ("first read <= 2x best of 3", "<=", 2.0, "{:.2f}x",
             lambda r: r["report"]["first_read"]["ms"] / r["report"]["bridge_8"]["ms"]),
            ("first model_pack_index <= 5 ms", "<=", 5.0, "{:.1f} ms", lambda r: r["report"]["first_index_ms"]),
        ]
        if zlib:
            rows.append(("best of 3 >= 1.6x one-thread zlib inflate", ">=", 1.6, "{:.2f}x",
                         lambda r: mbps(r["report"]["bridge_8"]) / zlib))
        rows += [
            ("best of 3 >= 20x nginx (8 in flight)", ">=", 20.0, "{:.1f}x",
             lambda r: r["report"]["nginx_8"]["ms"] / r["report"]["bridge_8"]["ms"]),
            ("141-byte round trip median <= 0.3 ms", "<=", 0.3, "{:.2f} ms",
             lambda r: r["report"]["small_read_latency"]["median"]),
            (f"RssAnon five reads - ready <= {ARENA_MIB + 16} MiB", "<=", ARENA_MIB + 16, "{:.1f} MiB",
             lambda r: (r["mem"]["pass-5"]["RssAnon"] - r["mem"]["ready"]["RssAnon"]) / MIB),
        ]
        print()
        print("Targets (medians over the rounds; the baseline's figure beside, and now/baseline)")
        print(f"{'target':<50}{'':>6}{'now':>12}{'baseline':>12}{'now/base':>10}")
        for label, op, limit, fmt, get in rows:
            now, base = med(self.fig("now", get)), med(self.fig("base", get))
            ok = now <= limit if op == "<=" else now >= limit
            print(f"{label:<50}{'PASS' if ok else 'MISS':>6}{fmt.format(now):>12}{fmt.format(base):>12}"
                  f"{ratio_text(now, base)}")
        one_now = med(self.fig("now", lambda r: r["report"]["bridge_1"]["ms"]))
        one_base = med(self.fig("base", lambda r: r["report"]["bridge_1"]["ms"]))
        print(f"{'one at a time not slower than baseline':<50}{'PASS' if one_now <= one_base else 'MISS':>6}"
              f"{one_now:>9.0f} ms{one_base:>9.0f} ms{ratio(one_now, one_base):>10.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="build folder of the tree under test")
    parser.add_argument("--base", required=True, help="build folder of the baseline")
    parser.add_argument("--certs", required=True, help="folder with cert.pem and key.pem (both builds trust it)")
    parser.add_argument("--host", required=True, help="the game host both builds were built for")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--files-cache", help="folder that keeps the pack's files for nginx between runs")
    parser.add_argument("--store-json", help="talmire-bench-store's JSON output, for the in-process floor")
    Bench(parser.parse_args()).run()


if __name__ == "__main__":
    main()
