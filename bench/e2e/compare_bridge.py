#!/usr/bin/env python3
"""Bridge throughput of two builds in one run, alternating: the whole pack
into the bench page, one call at a time and 8 in flight, each build's best
of 3 passes per round; medians over the rounds and their ratio (B / A).
Both builds must be dev builds for the same game host.

usage: compare_bridge.py ROUNDS HOST BUILD_A CERT_DIR_A BUILD_B CERT_DIR_B
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import run_bench as rb

HERE = Path(__file__).resolve().parent
rounds, host = int(sys.argv[1]), sys.argv[2]
port = int(host.partition(":")[2] or 443)
builds = [("A", Path(sys.argv[3]).resolve(), Path(sys.argv[4]).resolve()),
          ("B", Path(sys.argv[5]).resolve(), Path(sys.argv[6]).resolve())]
page = (HERE / "bench_page.html").read_bytes()
procs = rb.Procs()
tmp = Path(tempfile.mkdtemp(prefix="talmire-ab-"))
results = {name: [] for name, _, _ in builds}
try:
    display = rb.free_display()
    procs.start(["Xvfb", f":{display}", "-screen", "0", "1920x1200x24", "-nolisten", "tcp"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    rb.wait_until(lambda: os.path.exists(f"/tmp/.X11-unix/X{display}"), 30, "Xvfb did not start")
    env = dict(os.environ, DISPLAY=f":{display}", XDG_DATA_HOME=str(tmp / "data"),
               XDG_CACHE_HOME=str(tmp / "cache"), XDG_CONFIG_HOME=str(tmp / "config"),
               NO_AT_BRIDGE="1", GDK_BACKEND="x11")
    env.pop("WAYLAND_DISPLAY", None)
    for rnd in range(rounds):
        for name, build, certs in builds:
            rec = rb.Recorder()
            rec.page = page
            rec.config = {"nginx": None, "rounds": 3}
            server = rb.Server(port, str(certs / "cert.pem"), str(certs / "key.pem"), rec)
            try:
                t0 = time.monotonic()
                p = procs.start([str(build / "talmire-client")], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
                for step in ["ready"] + [f"pass-{i}" for i in range(1, 6)]:
                    rec.wait_for("sync:" + step, after=t0, timeout=300)
                    rec.release(step)
                report = rec.wait_for("report", after=t0, timeout=300)[2]
                procs.stop(p)
            finally:
                server.close()
                server.httpd.server_close()
            if "error" in report:
                raise RuntimeError(report["error"])
            b8, b1 = rb.mbps(report["bridge_8"]), rb.mbps(report["bridge_1"])
            results[name].append((b8, b1))
            print(f"round {rnd + 1} {name}: bridge 8 in flight {b8:.0f} MB/s, one at a time {b1:.0f} MB/s", flush=True)
finally:
    procs.stop_all()
    shutil.rmtree(tmp, ignore_errors=True)
for index, label in ((0, "8 in flight"), (1, "one at a time")):
    a = statistics.median(r[index] for r in results["A"])
    b = statistics.median(r[index] for r in results["B"])
    print(f"median bridge {label}: A {a:.0f} MB/s, B {b:.0f} MB/s, B/A {b / a:.3f}")
