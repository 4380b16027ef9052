#!/usr/bin/env python3
"""What a minimized window costs, against a baseline build, in one run.

For each of two pages (idle: nothing runs; beating: a 16 ms interval, as a
game's heartbeat) and each round, starts a fresh client of each build in
turn (which goes first alternates) under Xvfb with openbox, lets it settle,
then adds up the CPU time of its whole process tree (/proc schedstat: UI
process, web process, network process) over a stretch with the window
shown and active, and over a stretch of the same length once the window is
minimized (xdotool windowminimize, as a player does) and the page has been
told it is hidden. The beating page also says how often its interval
ticked while hidden.

Prints, per page and figure, the median [min-max] over the rounds for both
builds and the ratio now/baseline.

usage: hidden_window.py --build DIR --base DIR --certs DIR --host HOST [--rounds N]
"""

import argparse
import os
import statistics
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
PAGE = HERE / "hidden_page.html"
# What a fresh client does in its first seconds (the compositor and the
# painting threads start) is not what this measures.
SETTLE = 6.0
STRETCH = 10.0


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, type=Path)
    parser.add_argument("--base", required=True, type=Path)
    parser.add_argument("--certs", required=True, type=Path)
    parser.add_argument("--host", required=True)
    parser.add_argument("--rounds", type=int, default=3)
    return parser.parse_args()


args = parse_args()
# The harness reads the build under test and the game host from its environment.
os.environ["TALMIRE_BUILD_DIR"] = str(args.build.resolve())
os.environ["TALMIRE_DEV_CERT_DIR"] = str(args.certs.resolve())
os.environ["TALMIRE_DEV_PORT"] = args.host.rpartition(":")[2] if ":" in args.host else "443"
sys.path.insert(0, str(HERE.parent.parent / "tests" / "e2e"))
import harness  # noqa: E402
from client_samples import cpu_between, cpu_by_group  # noqa: E402


def cpu_rate(pid, seconds):
    """CPU ms per second of wall time the client's process tree spends over
    `seconds`: in all, and by part (client_samples.thread_group)."""
    before, start = cpu_by_group(pid), time.monotonic()
    time.sleep(seconds)
    spent = cpu_between(before, cpu_by_group(pid))
    wall = time.monotonic() - start
    return sum(spent.values()) / wall, {k: v / wall for k, v in spent.items()}


def measure(session, executable):
    """{shown, hidden: CPU ms/s; parts: where the hidden stretch's went;
    rate: ticks/s while hidden (beating page)}."""
    s = session
    loads = len(s.reports("load"))
    client = s.launch(executable=executable)
    try:
        window = s.wait_window(client)
        s.wait_report("load", after=loads, timeout=harness.START_DEADLINE)
        s.focus(window)
        time.sleep(SETTLE)
        shown, _ = cpu_rate(client.pid, STRETCH)
        changes = len(s.reports("visibility"))
        s.xdotool("windowminimize", window)
        s.wait_report("visibility", where=lambda r: r["state"] == "hidden", after=changes)
        time.sleep(1.0)
        hidden, parts = cpu_rate(client.pid, STRETCH)
        changes = len(s.reports("visibility"))
        s.focus(window)
        back = s.wait_report("visibility", where=lambda r: r["state"] == "visible", after=changes)
        return {"shown": shown, "hidden": hidden, "parts": parts,
                "rate": int(back["ticks"]) * 1000 / max(1, int(back["ms"]))}
    finally:
        client.kill()


def spread(values):
    return f"{statistics.median(values):7.1f} [{min(values):.1f}-{max(values):.1f}]"


def main():
    builds = {"now": args.build.resolve() / "talmire-client", "base": args.base.resolve() / "talmire-client"}
    results = {}  # (page, build) -> [measure()]
    for page, beat in (("idle page", False), ("beating page", True)):
        with harness.Session(window_manager=True, play_page=PAGE, server=False) as s:
            mode = s.tmp / "mode.js"
            mode.write_text(f"const BEAT = {'true' if beat else 'false'};\n")
            s.server_args = ("--serve", f"/bench/mode.js={mode}")
            s.start_server()
            for round_ in range(args.rounds):
                order = ["now", "base"] if round_ % 2 == 0 else ["base", "now"]
                for name in order:
                    s.home = s.new_home()
                    m = measure(s, builds[name])
                    results.setdefault((page, name), []).append(m)
                    parts = ", ".join(f"{k} {v:.1f}" for k, v in sorted(m["parts"].items(), key=lambda kv: -kv[1])
                                      if v >= 0.1)
                    print(f"  {page}, round {round_ + 1}, {name}: shown {m['shown']:.1f}, "
                          f"minimized {m['hidden']:.1f} CPU ms/s ({parts}), interval {m['rate']:.1f}/s", flush=True)

    print(f"\nCPU of the client's processes (ms per second; {STRETCH:.0f} s stretches after "
          f"{SETTLE:.0f} s of settling), medians [min-max] over {args.rounds} rounds:")
    print(f"{'':34} {'this tree':>22} {'baseline':>22}  now/base")
    for page in ("idle page", "beating page"):
        for figure, label in (("shown", "window shown"), ("hidden", "window minimized"),
                              ("rate", "16 ms interval while minimized, /s")):
            if figure == "rate" and page == "idle page":
                continue
            now = [m[figure] for m in results[(page, "now")]]
            base = [m[figure] for m in results[(page, "base")]]
            ratio = statistics.median(now) / statistics.median(base) if statistics.median(base) else float("inf")
            print(f"{page + ', ' + label:34} {spread(now):>22} {spread(base):>22}  {ratio:.2f}")


if __name__ == "__main__":
    main()
