#!/usr/bin/env bash
# Memory of large request bodies and of many calls at once, on the scheme transport.
#
#   bench/body_memory/run.sh --program PATH --cert CERT.pem --key KEY.pem [--port 18643] [--mib 256]
#       [--bare PATH]
#
# The program must be built for https://localhost:PORT with that certificate (as for the
# end-to-end tests). Under Xvfb, the test server serves bench/body_memory/pages/ as the
# front-end page. Each run below is a fresh process; the script reads its peak resident size
# (VmHWM) when idle on the page and after each step, and its resident size (VmRSS):
# - the program: one raw body of MIB MiB to get_version, then 10,000 concurrent get_version
#   calls (answered exactly once?);
# - the program: 10,000 concurrent calls whose command name is 64 KiB long;
# - with --bare (bench_body_bare, built with -DORVEL_BUILD_BENCH=ON): the same body posted to a
#   bare WebKit scheme handler that reads and drops it ("drop": what WebKit itself holds), and
#   one that reads it into one buffer of its size with the program's body reader ("keep"); and
#   the 10,000 long names as fetches on that bare scheme, each answered with its URL.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
program="" cert="" key="" port=18643 mib=256 bare=""
while [ $# -gt 0 ]; do
  case "$1" in
    --program) program="$2"; shift 2 ;;
    --cert) cert="$2"; shift 2 ;;
    --key) key="$2"; shift 2 ;;
    --port) port="$2"; shift 2 ;;
    --mib) mib="$2"; shift 2 ;;
    --bare) bare="$2"; shift 2 ;;
    *) echo "usage: $0 --program PATH --cert CERT --key KEY [--port N] [--mib N] [--bare PATH]" >&2
       exit 2 ;;
  esac
done
[ -n "$program" ] && [ -n "$cert" ] && [ -n "$key" ] || { echo "missing arguments" >&2; exit 2; }
if [ -z "${ORVEL_BENCH_INNER:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" env ORVEL_BENCH_INNER=1 bash "$0" \
    --program "$program" --cert "$cert" --key "$key" --port "$port" --mib "$mib" --bare "$bare"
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
# One process on the page: start NAME CASE COMMAND...; its reports go to $results.
start() {
  local name="$1" case="$2"
  shift 2
  : >"$results"
  printf '{"mib": %s, "case": "%s"}\n' "$mib" "$case" >"$pages/tool/bench.json"
  GSETTINGS_BACKEND=memory "$@" >/dev/null 2>"$work/$name.stderr" &
  pid=$!
}
finish() {
  cp "$results" "$work/$name.jsonl"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
}
measures="$work/measures.txt"
: >"$measures"

name=program
start "$name" body "$program"
wait_for idle
echo "program_idle_hwm $(status VmHWM)" >>"$measures"
wait_for body
echo "program_body_hwm $(status VmHWM)" >>"$measures"
echo "program_load_rss_before $(status VmRSS)" >>"$measures"
wait_for load
echo "program_load_rss_after $(status VmRSS)" >>"$measures"
echo "program_load_hwm $(status VmHWM)" >>"$measures"
finish

name=names
start "$name" names "$program"
wait_for idle
echo "names_idle_hwm $(status VmHWM)" >>"$measures"
echo "names_idle_rss $(status VmRSS)" >>"$measures"
wait_for names
echo "names_hwm $(status VmHWM)" >>"$measures"
echo "names_rss_after $(status VmRSS)" >>"$measures"
finish

if [ -n "$bare" ]; then
  for mode in drop keep; do
    name="bare_$mode"
    start "$name" body "$bare" "https://localhost:$port/tool/index.html" "$cert" "$mode"
    wait_for idle
    echo "${name}_idle_hwm $(status VmHWM)" >>"$measures"
    wait_for body
    echo "${name}_body_hwm $(status VmHWM)" >>"$measures"
    finish
  done
  name=bare_names
  start "$name" names "$bare" "https://localhost:$port/tool/index.html" "$cert" drop
  wait_for idle
  echo "bare_names_idle_hwm $(status VmHWM)" >>"$measures"
  wait_for names
  echo "bare_names_hwm $(status VmHWM)" >>"$measures"
  finish
fi

python3 - "$work" "$mib" <<'PY'
import json, sys
work, mib = sys.argv[1], int(sys.argv[2])
m = {}
for line in open(work + "/measures.txt"):
    k, v = line.split()
    m[k] = int(v) / 1024  # MiB
def reports(name):
    r = {}
    for line in open("%s/%s.jsonl" % (work, name)):
        if line.strip():
            rec = json.loads(line)
            r[rec["case"]] = rec
    return r
goal = 1.25 * mib + 64
def grow(prefix):
    g = m[prefix + "_body_hwm"] - m[prefix + "_idle_hwm"]
    return "%.0f MiB (%.2fx the body)" % (g, g / mib), g
print("| measure | value | goal | |")
print("|---|---|---|---|")
p = reports("program")
print("| program: peak RSS, idle on the page | %.0f MiB | | |" % m["program_idle_hwm"])
print("| program: %d MiB raw body to a command (scheme): answer | %s | | |" % (mib, json.dumps(p["body"]["answer"])))
text, g = grow("program")
print("| program: %d MiB raw body: peak RSS above idle | %s | <= %.0f MiB | %s |"
      % (mib, text, goal, "met" if g <= goal else "**missed**"))
for mode, what in (("drop", "WebKit alone, body read and dropped"),
                   ("keep", "WebKit and one body-sized buffer (the program's reader)")):
    name = "bare_" + mode
    try:
        b = reports(name)
    except OSError:
        continue
    text, g = grow(name)
    print("|   (bare scheme, %s: answer %s) | %s | | |" % (what, json.dumps(b["body"]["answer"]), text))
load = p["load"]
print("| 10,000 concurrent get_version: answered exactly once | %d of %d (%.0f ms) | all | %s |"
      % (load["once"], load["calls"], load["ms"], "met" if load["once"] == load["calls"] else "**missed**"))
print("| 10,000 concurrent get_version: RSS before, after | %.0f MiB, %.0f MiB | | |"
      % (m["program_load_rss_before"], m["program_load_rss_after"]))
n = reports("names")["names"]
print("| 10,000 concurrent calls, 64 KiB command name: answered exactly once | %d of %d (%.0f ms) | all | %s |"
      % (n["once"], n["calls"], n["ms"], "met" if n["once"] == n["calls"] else "**missed**"))
print("| 10,000 concurrent calls, 64 KiB command name: peak RSS above idle; RSS idle, after | %.0f MiB; %.0f MiB, %.0f MiB | | |"
      % (m["names_hwm"] - m["names_idle_hwm"], m["names_idle_rss"], m["names_rss_after"]))
if "bare_names_hwm" in m:
    b = reports("bare_names")["names"]
    print("|   (bare scheme, the same calls answered with their URL: %d of %d once, %.0f ms): peak RSS above idle | %.0f MiB | | |"
          % (b["once"], b["calls"], b["ms"], m["bare_names_hwm"] - m["bare_names_idle_hwm"]))
PY
