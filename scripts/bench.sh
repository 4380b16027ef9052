#!/usr/bin/env bash
# Runs every benchmark in one go on this machine and prints the figures:
# the store in process, then the client end to end under Xvfb.
#   scripts/bench.sh BUILD_DIR CERT_DIR HOST
set -euo pipefail
build="$1"; certs="$2"; host="$3"
echo "== the store, in process =="
"$build/talmire-bench-store" --benchmark_min_time=1
echo
echo "== the client, end to end =="
exec python3 "$(dirname "$0")/../bench/e2e/run_bench.py" "$build" "$certs" "$host"
