#!/usr/bin/env bash
# Runs every benchmark in one go on this machine and prints the figures:
# the store in process, the host against a compromised web process (times
# of the hostile-web-process tests against an ordinary message), then the
# client end to end under Xvfb, against a baseline build of BASE_REF made
# in the same run.
#   scripts/bench.sh BUILD_DIR CERT_DIR HOST BASE_REF [ROUNDS]
# The baseline is a git worktree of BASE_REF at build/bench-base/src, built
# as a dev variant for the same host and certificate in its own build/dev
# (kept between runs, checked out again when BASE_REF moves).
set -euo pipefail
if [ $# -lt 4 ]; then
  echo "usage: $0 BUILD_DIR CERT_DIR HOST BASE_REF [ROUNDS]" >&2
  exit 2
fi
build="$1"; certs="$2"; host="$3"; base_ref="$4"; rounds="${5:-3}"
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
certs=$(cd "$certs" && pwd)

base_commit=$(git -C "$root" rev-parse --verify --quiet "$base_ref^{commit}") || {
  echo "bench: no commit $base_ref to build as the baseline" >&2
  exit 2
}
base_src="$root/build/bench-base/src"
base_build="$base_src/build/dev"
echo "== the baseline: $base_ref ($(git -C "$root" log -1 --format='%h %s' "$base_commit" | cut -c1-72)) =="
if [ -e "$base_src/.git" ]; then
  if [ "$(git -C "$base_src" rev-parse HEAD)" != "$base_commit" ]; then
    git -C "$base_src" checkout --quiet --force --detach "$base_commit"
  fi
else
  git -C "$root" worktree prune
  git -C "$root" worktree add --quiet --detach "$base_src" "$base_commit"
fi
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
generator=()
if [ ! -f "$base_build/CMakeCache.txt" ] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
cmake -S "$base_src" -B "$base_build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTALMIRE_WERROR=ON -DTALMIRE_GAME_HOST="$host" -DTALMIRE_DEV_TRUSTED_CERT="$certs/cert.pem" \
  "${launcher[@]}" >/dev/null
start=$(date +%s)
cmake --build "$base_build" -j "$jobs" --target talmire-client talmire-web-extension | tail -n 1
echo "baseline built in $(($(date +%s) - start)) s"
echo

store_json=$(mktemp --suffix=.json)
trap 'rm -f "$store_json"' EXIT
echo "== the store, in process =="
"$build/talmire-bench-store" --benchmark_min_time=1 --benchmark_out="$store_json" --benchmark_out_format=json
echo
echo "== a compromised web process against the host, in process, $rounds rounds =="
python3 "$root/bench/hostile_times.py" "$build/talmire-gtk-tests" "$rounds"
echo
echo "== the client, end to end: this tree (now) against $base_ref (base), $rounds rounds =="
python3 "$root/bench/e2e/run_bench.py" --build "$build" --base "$base_build" --certs "$certs" --host "$host" \
  --rounds "$rounds" --store-json "$store_json" --files-cache "$root/build/bench-files"
# BENCH_HIDDEN=0 leaves out the minimized window (about 8 minutes at 3 rounds).
if [ "${BENCH_HIDDEN:-1}" = 0 ]; then
  exit 0
fi
echo
echo "== a minimized window: this tree (now) against $base_ref (base), $rounds rounds =="
python3 "$root/bench/e2e/hidden_window.py" --build "$build" --base "$base_build" --certs "$certs" --host "$host" \
  --rounds "$rounds"
