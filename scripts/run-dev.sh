#!/usr/bin/env bash
# Starts the loopback stand-in game server and the dev client against it.
# With a display, the window stays until the user closes it. Without one, the
# client runs under Xvfb (with openbox): once the play page has loaded and
# shows, a screenshot is saved, a short summary printed, and everything ends.
# Usage: scripts/run-dev.sh <build-dir> <cert-dir> <host[:port]>
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 <build-dir> <cert-dir> <host[:port]>" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
certs=$(cd "$2" && pwd)
host=$3
port=443
case "$host" in *:*) port=${host##*:} ;; esac
client="$build/talmire-client"
[ -x "$client" ] || { echo "no client at $client (build it first)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/talmire-run.XXXXXX")
log="$build/run-dev-requests.jsonl"
shot="$build/run-screenshot.png"
: > "$log"
pids=()

cleanup() {
  local pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill -TERM -- "-$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Polls "$@" every 0.2 s for up to $1 seconds.
wait_for() {
  local timeout=$1; shift
  local end=$((SECONDS + timeout))
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.2
  done
}

# A build for a game server that isolates its pages gets a stand-in that
# isolates every page, as that server does.
server_args=()
if grep -Eqi '^TALMIRE_CROSS_ORIGIN_ISOLATED:BOOL=(ON|TRUE|YES|Y|1)$' "$build/CMakeCache.txt"; then
  server_args+=(--isolate /)
fi

# The server, in a process group of its own.
setsid python3 "$root/dev/server.py" --port "$port" --cert "$certs/cert.pem" --key "$certs/key.pem" \
  --log "$log" "${server_args[@]}" > "$work/server.out" 2>&1 &
pids+=($!)
server_up() { grep -q "^serving " "$work/server.out" || ! kill -0 "${pids[0]}" 2>/dev/null; }
wait_for 30 server_up || true
if ! grep -q "^serving " "$work/server.out"; then
  echo "the stand-in server did not start:" >&2
  cat "$work/server.out" >&2
  exit 1
fi
echo "stand-in game server: https://$host/ (requests logged to $log)${server_args:+, every page cross-origin isolated}"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "starting the client; close its window to end"
  status=0
  "$client" || status=$?
  echo "client ended with status $status; $(wc -l < "$log") requests served"
  exit 0
fi

# No display: a private one.
setsid Xvfb -displayfd 9 -screen 0 1920x1200x24 -nolisten tcp 9> "$work/display" > "$work/xvfb.out" 2>&1 &
pids+=($!)
wait_for 30 test -s "$work/display" || { echo "Xvfb did not start" >&2; cat "$work/xvfb.out" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
setsid openbox --sm-disable > "$work/openbox.out" 2>&1 &
pids+=($!)
wait_for 30 wmctrl -m >/dev/null 2>&1 || true

home="$work/home"
mkdir -p "$home"/{data,config,cache,state,runtime}
chmod 700 "$home/runtime"
start=$SECONDS
HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
  XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime" NO_AT_BRIDGE=1 \
  setsid "$client" > "$work/client.out" 2>&1 &
client_pid=$!
pids+=($client_pid)

client_alive() { kill -0 "$client_pid" 2>/dev/null; }
page_requested() { grep -q '"path": "/play/' "$log" || ! client_alive; }
wait_for 120 page_requested || true
window=""
find_window() { window=$(xdotool search --all --onlyvisible --pid "$client_pid" --name '^TALMIRE$' 2>/dev/null | head -n1); [ -n "$window" ] || ! client_alive; }
wait_for 120 find_window || true
if ! client_alive || [ -z "$window" ]; then
  echo "the client did not come up:" >&2
  cat "$work/client.out" >&2
  exit 1
fi
eval "$(xwininfo -id "$window" | awk -F: '/Absolute upper-left X/ {print "X=" $2+0} /Absolute upper-left Y/ {print "Y=" $2+0} /Width/ {print "WIDTH=" $2+0} /Height/ {print "HEIGHT=" $2+0}')"

# Wait until the page has drawn: the middle of the content area shows
# neither the toolkit's empty background nor the engine's blank white (the
# stand-in play page is dark).
drawn() {
  import -window root "$shot" 2>/dev/null || return 1
  local colour
  colour=$(convert "$shot" -format "%[pixel:p{$((X + WIDTH / 2)),$((Y + HEIGHT / 2))}]" info: 2>/dev/null)
  case "$colour" in "" | "srgb(246,245,244)" | "srgb(255,255,255)" | white) return 1 ;; esac
}
wait_for 60 drawn || echo "(the page had not drawn yet when the screenshot was taken)"
import -window root "$shot"
loaded=$((SECONDS - start))

# The play page reads and checks the whole pack, then posts its summary.
summary_posted() { grep -q '"path": "/report?kind=summary"' "$log" || ! client_alive; }
wait_for 180 summary_posted || true
import -window root "$shot"
demo=$(python3 - "$log" <<'PY'
import json, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
posts = [r for r in rows if r.get("path") == "/report?kind=summary" and r.get("body")]
if not posts:
    print("  pack           (the play page posted no summary)")
    sys.exit()
s = json.loads(posts[-1]["body"])
if not s.get("bridge"):
    print("  pack           the bridge was not available to the page")
    sys.exit()
print(f"  pack           {s['files']} files, {s['totalBytes'] / 1e6:.1f} MB, {s['images']} images shown")
print(f"  sha-256        {'all match the manifest' if s['ok'] else str(s['mismatches']) + ' mismatches'}")
print(f"  read + check   {s['readAndCheckMs']} ms, {s['mbPerSecond']} MB/s ({s['inFlight']} calls in flight)")
PY
)

first=$(head -n1 "$log" | python3 -c 'import json,sys; print(json.loads(sys.stdin.read())["path"])')
count=$(wc -l < "$log")
wmctrl -i -c "$window"
status=0
wait_for 60 bash -c "! kill -0 $client_pid 2>/dev/null" || true
if kill -0 "$client_pid" 2>/dev/null; then status="still running (killed)"; else wait "$client_pid" || status=$?; fi

cat <<SUMMARY

TALMIRE dev run (no display: Xvfb $DISPLAY with openbox)
  client         $client
  window         "TALMIRE", ${WIDTH}x${HEIGHT} at ${X},${Y} (menu bar included)
  first request  $first
  requests       $count served by the stand-in server (log: $log)
  up in          ${loaded}s to a drawn page
$demo
  screenshot     $shot
  closed window  exit status $status
SUMMARY
