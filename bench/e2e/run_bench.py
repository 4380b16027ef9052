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
builds and the ratio now/baseline, then the targets with PASS/MISS, and
fails if any process of the run outlives it.

This file is the runner. The display, homes, clients' environment and bus
come from the end-to-end harness (harness.Session); the pages come from
bench_server.py, the /proc samples from client_samples.py, and the
statistics and the printed report from bench_report.py.

usage: run_bench.py --build DIR --base DIR --certs DIR --host HOST
                    [--rounds N] [--store-json FILE]
"""

import argparse
import concurrent.futures
import json
import os
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "tests" / "e2e"))
# The end-to-end tests' world: the display, fresh homes, the clients'
# environment and session bus (harness.Session), the build's start address
# and pack (build_facts), what holds a port, the timing lines.
import harness  # noqa: E402
from bench_report import Printer  # noqa: E402
from bench_server import Recorder, Server  # noqa: E402
from client_samples import cpu_between, cpu_by_group, rss_parts, smaps_by_kind  # noqa: E402
from harness import START_DEADLINE, TRACE_PREFIX, parse_trace, wait_until  # noqa: E402
from loop_probe import LoopProbe  # noqa: E402
from processes import port_holder, processes_naming  # noqa: E402


def extract_pack(build, cache):
    """The pack's files by path under cache/REVISION/files, through the
    program's own store; kept for the next run of the same pack."""
    pack = harness.build_facts(build)["pack_dir"]
    manifest = json.loads((pack / "manifest.json").read_text())
    root = cache / manifest["revision"]
    done = root / "complete"
    if done.exists():
        return manifest, root
    tool = build / "talmire-pack"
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


def start_nginx(session, tmp, root, ports, cert, key, origin):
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
    p = session.spawn("nginx", ["nginx", "-c", conf, "-p", tmp])

    def listening():
        if p.poll() is not None:
            raise RuntimeError("nginx ended: " + (tmp / "nginx-error.log").read_text(errors="replace"))
        for port in ports:
            with socket.socket() as s:
                if s.connect_ex(("127.0.0.1", port)) != 0:
                    return False
        return True
    wait_until(listening, "nginx to start", timeout=30)
    return log


def tail(text, lines=20):
    """The last lines of a process's output that are not trace lines."""
    return "\n".join([line for line in text.splitlines() if not line.startswith(TRACE_PREFIX)][-lines:])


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
        self.nginx_ports = tuple(args.nginx_ports or (self.port + 1, self.port + 2))
        self.rounds = args.rounds
        # The bare web view opens the address the client under test starts at.
        self.start_address = harness.build_facts(self.builds["now"])["start_address"]
        self.store_json = args.store_json
        self.files_cache = Path(args.files_cache).resolve() if args.files_cache else None
        self.session = None  # the display, homes and bus (harness.Session), while it runs
        self.rec = Recorder()
        self.access_log = None  # the cacheable server's request log, once nginx runs

    # -- set-up -------------------------------------------------------------

    def check_ports(self):
        for port, what in ((self.port, "the game host both builds were built for"),
                           (self.nginx_ports[0], "nginx, no cache"),
                           (self.nginx_ports[1], "nginx, cacheable")):
            holder = port_holder(port)
            if holder is not None:
                raise SystemExit(f"port {port} ({what}) is taken by {holder}; free it or bench another host")

    def launch(self, executable, args=(), home=None, traced=False):
        """A client (or the bare web view) on the session's display and bus,
        in `home` (a fresh one by default); its timing lines only when
        `traced`."""
        env = self.session.client_env(home or self.session.new_home())
        env.pop("TALMIRE_BRIDGE_TRACE", None)
        env["GDK_BACKEND"] = "x11"
        if traced:
            env["TALMIRE_BRIDGE_TRACE"] = "1"
        return self.session.launch(args, env=env, executable=executable)

    # -- runs ---------------------------------------------------------------

    def startup(self, executable, args=()):
        """ms to the play page's first request and to its load event."""
        self.rec.reset((HERE / "startup_page.html").read_bytes(), {})
        t0 = time.monotonic()
        client = self.launch(executable, args)
        try:
            first = self.rec.wait_for("play", after=t0, timeout=START_DEADLINE, proc=client.proc)[1]
            loaded = self.rec.wait_for("loaded", after=t0, timeout=START_DEADLINE, proc=client.proc)[1]
        except (RuntimeError, TimeoutError) as e:
            raise RuntimeError(f"{e}; its standard error ends:\n{tail(client.stderr())}") from None
        finally:
            client.kill()
        return (first - t0) * 1000, (loaded - t0) * 1000

    def client_run(self, name, traced=False):
        """One fresh client of build `name` through the bench page; with
        `traced`, printing its timing lines (which cost the run itself:
        its figures then serve only the breakdown)."""
        self.rec.reset((HERE / "bench_page.html").read_bytes(),
                       {"nginx": f"https://{self.hostname}:{self.nginx_ports[0]}", "rounds": 3})
        t0 = time.monotonic()
        client = self.launch(self.builds[name] / "talmire-client", traced=traced)
        p = client.proc
        probe = None
        try:
            mem, marks, cpu = {}, {}, {}
            for step in ["ready"] + [f"pass-{i}" for i in range(1, 6)]:
                arrived = self.rec.wait_for("sync:" + step, after=t0, proc=p)[1]
                if step == "ready":
                    # The main loop, timed from outside from here to the report.
                    probe = LoopProbe(self.session.display, self.session.wait_window(client)).__enter__()
                cpu[step] = cpu_by_group(p.pid)
                mem[step] = rss_parts(p.pid)
                if step in ("ready", "pass-1", "pass-5"):
                    mem[step]["smaps"] = smaps_by_kind(p.pid)
                marks[step] = (arrived, self.rec.release(step))
            report = self.rec.wait_for("report", after=t0, proc=p)[2]
        except (RuntimeError, TimeoutError) as e:
            raise RuntimeError(f"{e}; its standard error ends:\n{tail(client.stderr())}") from None
        finally:
            if probe is not None:
                probe.__exit__(None, None, None)
            client.kill()
        report["loop_worst_ms"] = probe.worst * 1000 if probe and not probe.missing else float("nan")
        # When it happened, to set beside the trace lines of a traced run.
        stall = (probe.worst_at * 1000, (probe.worst_at + probe.worst) * 1000) if probe and probe.count else None
        if "error" in report:
            raise RuntimeError(f"bench page failed in the {name} build: " + report["error"])
        # The first read runs from the page's release at `ready` to its
        # arrival at `pass-1`.
        window = (marks["ready"][1] * 1000, marks["pass-1"][0] * 1000)
        trace = parse_trace(client.stderr())
        # CPU of each read: from the sample before it to the one after.
        steps = ["ready"] + [f"pass-{i}" for i in range(1, 6)]
        passes = [cpu_between(cpu[a], cpu[b]) for a, b in zip(steps, steps[1:])]
        return {"report": report, "mem": mem, "window": window, "trace": trace, "cpu": passes, "stall": stall}

    def peer_run(self, files):
        """The bare web view: first reads from nginx without cache and (to
        fill the engine's cache) from the cacheable server in one fresh
        process, then a new process on the same cache folder reads from the
        warm cache."""
        home = self.session.new_home()
        nginx = f"https://{self.hostname}:{self.nginx_ports[0]}"
        cacheable = f"https://{self.hostname}:{self.nginx_ports[1]}"
        out = {}
        for step, reads in (("fill", [("nginx", nginx), ("fill", cacheable)]), ("warm", [("warm", cacheable)])):
            self.rec.reset((HERE / "peer_page.html").read_bytes(),
                           {"files": files, "reads": [{"name": n, "origin": o} for n, o in reads]})
            logged = len(log_lines(self.access_log))
            t0 = time.monotonic()
            bare = self.launch(self.builds["now"] / "talmire-bare-webview", [self.start_address], home)
            p = bare.proc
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
                bare.kill()
            seen = log_lines(self.access_log)[logged:]
            out[step + "_requests"] = {status: sum(1 for line in seen if line.startswith(status + " /files/"))
                                       for status in sorted({line.split()[0] for line in seen})}
            for name, _ in reads:
                out[name] = report[name]
        return out

    # -- the whole run --------------------------------------------------------

    def run(self):
        server = None
        self.check_ports()
        # The display, homes and bus of the end-to-end tests: all of it, and
        # every process started through it, ends with the session.
        try:
            with harness.Session(window_manager=False, server=False) as self.session:
                tmp = self.session.tmp
                tmp.chmod(0o755)  # nginx workers may run as another user
                print("extracting the pack for nginx ...", flush=True)
                manifest, www = extract_pack(self.builds["now"], self.files_cache or tmp / "www")
                files = [{"path": p, "size": e["size"]} for p, e in manifest["files"].items()]
                floor = read_floor(self.store_json, self.builds["now"])
                server = Server(self.port, str(self.cert), str(self.key), self.rec)
                self.access_log = start_nginx(self.session, tmp, www, self.nginx_ports, self.cert,
                                              self.key, f"https://{self.host}")

                self.load = [os.getloadavg()[0]]
                runs = {"now": [], "base": [], "traced": []}
                startup = {"now": [], "base": [], "bare": []}
                peers = []
                for r in range(self.rounds):
                    order = ["now", "base"] if r % 2 == 0 else ["base", "now"]
                    print(f"round {r + 1}/{self.rounds}: start-up ...", flush=True)
                    for name in order:
                        startup[name].append(self.startup(self.builds[name] / "talmire-client"))
                    startup["bare"].append(self.startup(self.builds["now"] / "talmire-bare-webview",
                                                        [self.start_address]))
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
                          f"warm cache {pr['warm']['ms']:.0f} ms, "
                          f"file requests during it {pr['warm_requests'] or 'none'} "
                          f"({time.monotonic() - t:.0f} s)", flush=True)
        finally:
            if server:
                server.close()
        left = processes_left(self.session.tmp)
        print(f"load average (1 min) on this {os.cpu_count()}-core machine at the start and after each round: "
              + ", ".join(f"{v:.2f}" for v in self.load))
        Printer(runs, startup, peers, floor).print_all()
        if left:
            raise SystemExit(f"the bench left processes running: {left}")
        print("\nno process of this run is left (none names its folder in its environment)")


def processes_left(folder, timeout=30):
    """{pid: command line} of the processes that still name a closed
    session's `folder` in their environment once `timeout` seconds have
    passed (every process the session started, and what those started)."""
    try:
        wait_until(lambda: not processes_naming(folder), "the run's processes to end", timeout=timeout)
        return {}
    except harness.Timeout:
        return processes_naming(folder)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="build folder of the tree under test")
    parser.add_argument("--base", required=True, help="build folder of the baseline")
    parser.add_argument("--certs", required=True, help="folder with cert.pem and key.pem (both builds trust it)")
    parser.add_argument("--host", required=True, help="the game host both builds were built for")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--nginx-ports", type=int, nargs=2, metavar=("NO_CACHE", "CACHEABLE"),
                        help="nginx's two ports (default: the game host's next two)")
    parser.add_argument("--files-cache", help="folder that keeps the pack's files for nginx between runs")
    parser.add_argument("--store-json", help="talmire-bench-store's JSON output, for the in-process floor")
    Bench(parser.parse_args()).run()


if __name__ == "__main__":
    main()
