"""The bench's statistics and its printed report: medians and spreads over
the rounds, per-call latency and stalls, the trace lines of the first read,
and the targets with PASS/MISS."""

import statistics

MIB = 1024  # /proc figures are in KiB
ARENA_MIB = 64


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


# The bridge's steps that run on the UI's main thread: a calls message's
# routing, and an answer's send.
MAIN_THREAD_STEPS = (("ui", "calls_message"), ("ui", "reply_send"))


def main_thread_steps(trace, window=None):
    """(longest, total ms) of the bridge's main-thread steps, over the whole
    trace or the parts of them inside `window`."""
    longest = total = 0.0
    for side, event, start, dur in trace:
        if (side, event) not in MAIN_THREAD_STEPS:
            continue
        if window is not None:
            dur = min(start + dur, window[1]) - max(start, window[0])
            if dur <= 0:
                continue
        longest = max(longest, dur)
        total += dur
    return longest, total


def main_thread_step_p99(trace):
    """The 99th percentile (ms) of the bridge's main-thread steps over a
    whole trace, nan when it holds none."""
    steps = sorted(dur for side, event, _, dur in trace if (side, event) in MAIN_THREAD_STEPS)
    if not steps:
        return float("nan")
    return steps[min(len(steps) - 1, int(0.99 * len(steps)))]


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
        traced = [r for r in self.runs["traced"] if r["trace"] and r["stall"]]
        if traced:
            # Whether the bridge made the stall: its main-thread steps during
            # the worst stall of a traced run, and the longest of them all.
            print(f"{'  traced run: worst stall (ms)':<40}"
                  f"{spread([r['report']['loop_worst_ms'] for r in traced], '{:.1f}'):>22}")
            print(f"{'    bridge main-thread steps in it (ms)':<40}"
                  f"{spread([main_thread_steps(r['trace'], r['stall'])[1] for r in traced], '{:.2f}'):>22}")
            print(f"{'    longest bridge main-thread step (ms)':<40}"
                  f"{spread([main_thread_steps(r['trace'])[0] for r in traced], '{:.2f}'):>22}")
            print(f"{'    bridge main-thread step, p99 (ms)':<40}"
                  f"{spread([main_thread_step_p99(r['trace']) for r in traced], '{:.3f}'):>22}")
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
            ("141-byte round trip median <= 0.15 ms", "<=", 0.15, "{:.2f} ms",
             lambda r: r["report"]["small_read_latency"]["median"]),
            (f"RssAnon five reads - ready <= {ARENA_MIB + 16} MiB", "<=", ARENA_MIB + 16, "{:.1f} MiB",
             lambda r: (r["mem"]["pass-5"]["RssAnon"] - r["mem"]["ready"]["RssAnon"]) / MIB),
            ("all at once / 8 in flight <= 1", "<=", 1.0, "{:.2f}x",
             lambda r: r["report"]["bridge_all"]["ms"] / r["report"]["bridge_8"]["ms"]),
            ("worst main-loop stall <= 50 ms", "<=", 50.0, "{:.0f} ms", lambda r: r["report"]["loop_worst_ms"]),
        ]
        print()
        print("Targets (medians over the rounds; the baseline's figure beside, and now/baseline)")
        print(f"{'target':<50}{'':>6}{'now':>12}{'baseline':>12}{'now/base':>10}")
        for label, op, limit, fmt, get in rows:
            now, base = med(self.fig("now", get)), med(self.fig("base", get))
            ok = now <= limit if op == "<=" else now >= limit
            print(f"{label:<50}{'PASS' if ok else 'MISS':>6}{fmt.format(now):>12}{fmt.format(base):>12}"
                  f"{ratio_text(now, base)}")
        traced = [r for r in self.runs["traced"] if r["trace"]]
        if traced:
            p99 = med([main_thread_step_p99(r["trace"]) for r in traced])
            print(f"{'bridge main-thread step p99 <= 0.2 ms (traced)':<50}{'PASS' if p99 <= 0.2 else 'MISS':>6}"
                  f"{p99:>9.3f} ms")
        small = self.runs["now"][0]["report"]["small_read_bytes"]
        # The small calls should gain from running where they arrive: at most
        # 0.9x the baseline; the rest no slower.
        for label, key, most in (("one at a time", "bridge_1", 1.0),
                                 (f"{small} B calls, one at a time", "calls_1", 0.9),
                                 (f"{small} B calls, 8 in flight", "calls_8", 0.9)):
            now = med(self.fig("now", lambda r, k=key: r["report"][k]["ms"]))
            base = med(self.fig("base", lambda r, k=key: r["report"][k]["ms"]))
            what = "not slower than baseline" if most == 1.0 else f"<= {most}x baseline"
            print(f"{label + ' ' + what:<50}{'PASS' if now <= most * base else 'MISS':>6}"
                  f"{now:>9.0f} ms{base:>9.0f} ms{ratio(now, base):>10.2f}")
