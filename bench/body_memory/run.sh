#!/usr/bin/env bash
# Memory of large request bodies and of many calls at once, on the scheme transport.
#
#   bench/body_memory/run.sh --program PATH --cert CERT.pem --key KEY.pem [--port 18643] [--mib 256]
#
# The program must be built for https://localhost:PORT with that certificate (as for the
# end-to-end tests). Under Xvfb, the test server serves bench/body_memory/pages/ as the
# front-end page, which sends one raw body of MIB MiB to get_version, then 10,000 concurrent
# get_version calls. Printed: the program's peak resident size (VmHWM) when idle on the page,
# after the body (and that growth against the body and the goal), and its resident size
# (VmRSS) before and after the 10,000 calls, with how many calls were answered exactly once.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
program="" cert="" key="" port=18643 mib=256
while [ $# -gt 0 ]; do
  case "$1" in
    --program) program="$2"; shift 2 ;;
    --cert) cert="$2"; shift 2 ;;
    --key) key="$2"; shift 2 ;;
    --port) port="$2"; shift 2 ;;
    --mib) mib="$2"; shift 2 ;;
    *) echo "usage: $0 --program PATH --cert CERT --key KEY [--port N] [--mib N]" >&2; exit 2 ;;
  esac
done
[ -n "$program" ] && [ -n "$cert" ] && [ -n "$key" ] || { echo "missing arguments" >&2; exit 2; }
if [ -z "${ORVEL_BENCH_INNER:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" env ORVEL_BENCH_INNER=1 bash "$0" \
    --program "$program" --cert "$cert" --key "$key" --port "$port" --mib "$mib"
fi

work="$(mktemp -d /tmp/orvel-body-memory.XXXXXX)"
pages="$work/pages"
cp -r "$here/pages" "$pages"
results="$work/results.jsonl"
: >"$results"
server_pid="" pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

python3 "$root/tests/e2e/server.py" --port "$port" --cert "$cert" --key "$key" \
  --results "$results" --pages "$pages" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
  curl -skf "https://localhost:$port/config.json" >/dev/null 2>&1 && break
  sleep 0.1
done
# The page reads the body size from a file beside it, in this run's copy of the pages.
printf '{"mib": %s}\n' "$mib" >"$pages/tool/bench.json"

GSETTINGS_BACKEND=memory "$program" >/dev/null 2>"$work/program.stderr" &
pid=$!

status() { awk -v k="$1:" '$1 == k { print $2 }' "/proc/$pid/status"; }
wait_for() {
  for _ in $(seq 1 1200); do
    grep -q "\"case\": \"$1\"" "$results" && return 0
    kill -0 "$pid" 2>/dev/null || { echo "the program ended" >&2; exit 1; }
    sleep 0.1
  done
  echo "no \"$1\" report" >&2
  exit 1
}

wait_for idle
idle_hwm="$(status VmHWM)"
wait_for body
body_hwm="$(status VmHWM)"
load_rss_before="$(status VmRSS)"
wait_for load
load_rss_after="$(status VmRSS)"
python3 - "$results" "$mib" "$idle_hwm" "$body_hwm" "$load_rss_before" "$load_rss_after" <<'PY'
import json, sys
results, mib, idle, body, before, after = sys.argv[1], int(sys.argv[2]), *map(int, sys.argv[3:])
r = {}
for line in open(results):
    if line.strip():
        rec = json.loads(line)
        r[rec["case"]] = rec
grow = (body - idle) / 1024
goal = 1.25 * mib + 64
print("| measure | value | goal | |")
print("|---|---|---|---|")
print("| peak RSS, idle on the page | %.0f MiB | | |" % (idle / 1024))
print("| %d MiB raw body to a command (scheme): answer | %s | | |" % (mib, json.dumps(r["body"]["answer"])))
print("| %d MiB raw body: peak RSS above idle | %.0f MiB (%.2fx the body) | <= %.0f MiB | %s |"
      % (mib, grow, grow / mib, goal, "met" if grow <= goal else "**missed**"))
load = r["load"]
print("| 10,000 concurrent get_version: answered exactly once | %d of %d (%.0f ms) | all | %s |"
      % (load["once"], load["calls"], load["ms"], "met" if load["once"] == load["calls"] else "**missed**"))
print("| 10,000 concurrent get_version: RSS before, after | %.0f MiB, %.0f MiB | | |"
      % (before / 1024, after / 1024))
PY
