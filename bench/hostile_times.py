#!/usr/bin/env python3
"""How long the host takes over each message of a compromised web process.

Runs the hostile-web-process tests of the GTK test program (which check
what the host answers and how much memory it takes, not how long) and
prints the time of each case beside the target of 1 s and beside an
ordinary message handled in the same run.

  bench/hostile_times.py GTK_TEST_PROGRAM [ROUNDS]
"""

import re
import statistics
import subprocess
import sys

TARGET_S = 1.0
ORDINARY = "an ordinary message"
LINE = re.compile(r"^(?P<what>.+): (?P<outcome>refused|answered) in (?P<s>[0-9.]+) s, peak \+(?P<mib>[0-9.]+) MiB$")


def run_once(program):
    done = subprocess.run([program, "--gtest_filter=HostileWebProcess.*", "--gtest_brief=1"],
                          capture_output=True, text=True, timeout=1800)
    if done.returncode != 0:
        sys.exit(f"the hostile-web-process tests failed:\n{done.stdout}\n{done.stderr}")
    times = {}
    for line in done.stdout.splitlines():
        m = LINE.match(line.strip())
        if m:
            times.setdefault(m["what"], []).append((m["outcome"], float(m["s"]), float(m["mib"])))
    return times


def main():
    program = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    seen = {}
    for _ in range(rounds):
        for what, runs in run_once(program).items():
            seen.setdefault(what, []).extend(runs)
    ordinary = [s for what, runs in seen.items() if what.startswith(ORDINARY) for _, s, _ in runs]
    if not ordinary:
        sys.exit("no ordinary message was timed")
    base = statistics.median(ordinary)
    print(f"{'case':<55} {'outcome':>8} {'median s':>9} {'/ 1 s':>7} {'/ ordinary':>11} {'peak MiB':>9}")
    for what, runs in sorted(seen.items(), key=lambda item: not item[0].startswith(ORDINARY)):
        median = statistics.median(s for _, s, _ in runs)
        peak = max(mib for _, _, mib in runs)
        print(f"{what:<55} {runs[0][0]:>8} {median:>9.3f} {median / TARGET_S:>7.2f} "
              f"{median / base if base > 0 else float('inf'):>11.1f} {peak:>9.1f}")
    slow = [what for what, runs in seen.items() if statistics.median(s for _, s, _ in runs) > TARGET_S]
    print("every case within the 1 s target" if not slow else f"over the 1 s target: {', '.join(slow)}")


if __name__ == "__main__":
    main()
