"""The UI's main loop never waits on a page. With two busy loops beside the
client, the page reads every pack file 8 at a time, then all at once
(Promise.all) twice: every SHA-256 matches, the main loop never stalls for
more than 200 ms (timed from outside with _NET_WM_PING, which GTK answers
from its main loop; reads that overflowed onto the main thread stalled it
for about a second on a busy machine; the 50 ms target is the bench's, as
a test shared with other work cannot hold a figure that close), and all at
once peaks within 64 MiB of 8 at a time.
Then the page sends 16 calls of 1 MiB of JSON each (the most the page side
lets through), all at once: every one is answered, the UI's main thread
spends less CPU on them than the command workers, which read them (read
on the main thread, they cost it more than the workers), and the peak
memory grows by under 64 MiB. A stall the probe saw no end of counts as
its worst. Every figure is printed before any is checked, so that the same
test measures another build."""

import os
import sys
from pathlib import Path

import harness
from loop_probe import LoopProbe

PAGE = harness.PAGES / "main_loop" / "play.html"
MIB = 1024 * 1024
TICKS = os.sysconf("SC_CLK_TCK")
BIG_CALLS = 16  # as pages/main_loop/play.html sends them


def thread_cpu(pid, tid):
    """Seconds of CPU thread `tid` of process `pid` has used."""
    fields = Path(f"/proc/{pid}/task/{tid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def main_thread_cpu(pid):
    return thread_cpu(pid, pid)


def workers_cpu(pid):
    """Seconds of CPU the program's command workers (talmire-calls) have used."""
    total = 0.0
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            if (task / "comm").read_text().strip() == "talmire-calls":
                total += thread_cpu(pid, task.name)
        except OSError:
            continue  # ended meanwhile
    return total


def status_kib(pid, field):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(field):
            return int(line.split()[1])
    return 0


def reset_peak(pid):
    Path(f"/proc/{pid}/clear_refs").write_text("5")


class MainLoop(harness.SessionTest):
    def test_the_main_loop_never_waits_on_the_page(self):
        figures = {}
        s = self.open_session(window_manager=True, play_page=PAGE)
        client = s.launch()
        window = s.wait_window(client)
        ready = s.wait_report("ready", timeout=harness.START_DEADLINE)
        files = int(ready["files"])
        figures["small_round_trip_ms"] = float(ready["small_ms"])
        pid = client.pid

        # The same reads, 8 at a time and all at once, beside two busy loops.
        for n in range(2):
            s.spawn(f"busy{n}", [sys.executable, "-c", "while True: pass"])
        peaks = {}
        missing = []
        for phase, kinds in (("eight", ("eight",)), ("all", ("all", "again"))):
            reset_peak(pid)
            rss = status_kib(pid, "VmRSS:")
            with LoopProbe(s.display, window) as probe:
                s.raise_flag(phase)
                for kind in kinds:
                    report = s.wait_report(kind, timeout=harness.START_DEADLINE)
                    figures[f"{kind}_checked"] = int(report["checked"])
                    figures[f"{kind}_ms"] = int(report["ms"])
            figures[f"{phase}_worst_stall_ms"] = probe.worst * 1000 if probe.count else float("inf")
            missing.append(probe.missing)
            peaks[phase] = (status_kib(pid, "VmHWM:") - rss) / 1024
            figures[f"{phase}_peak_mib"] = peaks[phase]
        # Then 16 calls of 1 MiB of JSON each.
        reset_peak(pid)
        rss = status_kib(pid, "VmRSS:")
        cpu = main_thread_cpu(pid)
        workers = workers_cpu(pid)
        s.raise_flag("big")
        big = s.wait_report("big", timeout=harness.START_DEADLINE)
        figures["big_main_cpu_ms"] = (main_thread_cpu(pid) - cpu) * 1000
        figures["big_workers_cpu_ms"] = (workers_cpu(pid) - workers) * 1000
        figures["big_peak_mib"] = (status_kib(pid, "VmHWM:") - rss) / 1024

        print("main loop figures:", {k: round(v, 2) for k, v in figures.items()})

        self.assertEqual(big["answered"], str(BIG_CALLS), big)
        for kind in ("eight", "all", "again"):
            self.assertEqual(figures[f"{kind}_checked"], files, kind)
        self.assertLess(figures["big_main_cpu_ms"], figures["big_workers_cpu_ms"])
        self.assertLess(figures["big_peak_mib"], 64)
        self.assertLessEqual(figures["all_worst_stall_ms"], 200)
        self.assertEqual(missing, [False, False], "the main loop stopped answering")
        self.assertLessEqual(peaks["all"], peaks["eight"] + 64)
        err = client.stderr()
        self.assertEqual(harness.warned("bridge_protocol_broken", err), [])
        self.assertTrue(client.running())


if __name__ == "__main__":
    harness.main()
