#!/usr/bin/env bash
# End-to-end run of a program against the local HTTPS test pages, under Xvfb.
#
#   run.sh --program PATH --cert CERT.pem --key KEY.pem [--port 18443] [--suite tool]
#          [--timeout 60] [--close-key ctrl+w] [-- PROGRAM ARGS...]
#
# 1. starts server.py (https://localhost:PORT and the second origin on PORT+1),
# 2. starts the program with ORVEL_E2E=1 (stderr kept; xdg-open replaced by a recorder),
# 3. waits (at most --timeout seconds) for the page's "__done__" report and prints the page's
#    cases (pages/SUITE/cases/*.js),
# 4. checks that the X server holds no key down, then runs the shell cases cases/SUITE/*.sh,
#    which check what the page cannot see,
# 5. closes the window with the Close Window accelerator (Ctrl+W; or --close-key) and expects
#    exit status 0,
# 6. prints "N passed, M failed" and exits non-zero on any failure.
#
# Shell case files are sourced in a subshell with: WIN (the window's X id), PID, PORT, WORK,
# HERE, RESULTS, STDERR_LOG, OPEN_LOG (one line per xdg-open argument), LAUNCH_LOG (one line per
# program started: its name and arguments, tab-separated), SCRATCH (the folder the page's
# config names "scratch"; the program runs with HOME=WORK/home, TMPDIR=WORK/tmp, the working
# folder WORK/cwd and the mask 022; HOME_DIR names that home), and the helpers
# pass NAME [DETAIL], fail NAME [DETAIL], check NAME COMMAND...
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
all_args=("$@")
program="" cert="" key="" port=18443 suite=tool timeout=60 close_key=ctrl+w
program_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --program) program="$2"; shift 2 ;;
    --cert) cert="$2"; shift 2 ;;
    --key) key="$2"; shift 2 ;;
    --port) port="$2"; shift 2 ;;
    --suite) suite="$2"; shift 2 ;;
    --timeout) timeout="$2"; shift 2 ;;
    --close-key) close_key="$2"; shift 2 ;;
    --) shift; program_args=("$@"); break ;;
    *) echo "run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
if [ -z "$program" ] || [ -z "$cert" ] || [ -z "$key" ]; then
  echo "usage: run.sh --program PATH --cert CERT --key KEY [--port N] [--suite NAME] [-- ARGS]" >&2
  exit 2
fi
program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
cert="$(cd "$(dirname "$cert")" && pwd)/$(basename "$cert")"
key="$(cd "$(dirname "$key")" && pwd)/$(basename "$key")"

if [ -z "${ORVEL_E2E_INNER:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" env ORVEL_E2E_INNER=1 bash "$0" "${all_args[@]}"
fi

WORK="$(mktemp -d /tmp/orvel-e2e.XXXXXX)"
RESULTS="$WORK/results.jsonl"
STDERR_LOG="$WORK/program.stderr"
OPEN_LOG="$WORK/open.log"
LAUNCH_LOG="$WORK/launch.log"
SCRATCH="$WORK/scratch"
HOME_DIR="$WORK/home"
PORT="$port"
HERE="$here"
: >"$RESULTS"
[ -n "${ORVEL_E2E_KEEP:-}" ] && echo "work folder: $WORK"
: >"$OPEN_LOG"
: >"$LAUNCH_LOG"
passed=0
failed=0
server_pid=""
PID=""

cleanup() {
  [ -n "$PID" ] && kill "$PID" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  if [ "$failed" -eq 0 ] && [ -z "${ORVEL_E2E_KEEP:-}" ]; then rm -rf "$WORK"; fi
}
trap cleanup EXIT

pass() {
  echo "PASS $1${2:+ ($2)}"
  passed=$((passed + 1))
}
fail() {
  echo "FAIL $1${2:+: $2}"
  failed=$((failed + 1))
}
check() {
  local name="$1"
  shift
  if "$@"; then pass "$name"; else fail "$name" "$*"; fi
}

mkdir -p "$WORK/scratch"
# A small tree for the dialog cases to pick.
mkdir -p "$WORK/scratch/.picked/sub"
printf 'top' >"$WORK/scratch/.picked/top.txt"
printf 'deep' >"$WORK/scratch/.picked/sub/deep.txt"
printf 'other' >"$WORK/scratch/.picked/sub/other.txt"
python3 "$here/server.py" --port "$port" --cert "$cert" --key "$key" --results "$RESULTS" \
  --scratch "$WORK/scratch" --launch-log "$LAUNCH_LOG" >"$WORK/server.log" 2>&1 &
server_pid=$!
server_up=0
for _ in $(seq 1 100); do
  if curl -skf "https://localhost:$port/config.json" >/dev/null 2>&1; then server_up=1; break; fi
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [ "$server_up" -ne 1 ] || ! kill -0 "$server_pid" 2>/dev/null; then
  fail server_started "$(tail -3 "$WORK/server.log" | tr '\n' ' ')"
  echo "$passed passed, $failed failed"
  exit 1
fi

# The system opener and the programs a page may name, replaced by recorders: each start is a
# line of LAUNCH_LOG (name and arguments, tab-separated); xdg-open also writes one line per
# argument to OPEN_LOG. Recorders started together run side by side: each writes its lines
# with one write, so that theirs do not interleave.
mkdir -p "$WORK/bin"
for name in xdg-open firefox google-chrome chromium gio gnome-open kde-open wslview; do
  cat >"$WORK/bin/$name" <<EOF
#!/bin/sh
tab=\$(printf '\t')
line="$name"
args=""
for a in "\$@"; do line="\$line\$tab\$a"; args="\$args\$a
"; done
printf '%s\n' "\$line" >>"$LAUNCH_LOG"
[ "$name" = xdg-open ] && [ \$# -gt 0 ] && printf '%s' "\$args" >>"$OPEN_LOG"
exit 0
EOF
  chmod +x "$WORK/bin/$name"
done

# The HTTP plugin's cookie file starts damaged (a cut-off array): the plugin must start with an
# empty store and leave the file until its first save.
COOKIE_FILE="$HOME_DIR/Library/Caches/com.vorn.ai/.cookies"
mkdir -p "$(dirname "$COOKIE_FILE")"
printf '%s' '[{"raw_cookie":"old=1","path":["/",false],"domain":{"HostOnly":"127.0.0.1"},"expires":{"AtUtc":"2099-01-01T00:00:00Z"}}' >"$COOKIE_FILE"

# A home, a temporary folder and a working folder of the run's own, under a known file-mode mask,
# so the page's file-system cases write nowhere else and see predictable modes. The descriptor
# limit starts at the desktop's usual soft limit (1,024) below the hard one, as on a desktop.
mkdir -p "$WORK/home" "$WORK/tmp" "$WORK/cwd"
(
  cd "$WORK/cwd" || exit 1
  umask 022
  [ "$(ulimit -Hn)" = unlimited ] || [ "$(ulimit -Hn)" -gt 1024 ] && ulimit -Sn 1024
  exec env PATH="$WORK/bin:$PATH" HOME="$WORK/home" TMPDIR="$WORK/tmp" ORVEL_E2E=1 \
    GSETTINGS_BACKEND=memory "$program" "${program_args[@]}" \
    >"$WORK/program.stdout" 2>"$STDERR_LOG"
) &
PID=$!

# Wait for the page to finish its cases.
done_seen=0
deadline=$((SECONDS + timeout))
while [ $SECONDS -lt $deadline ]; do
  if grep -q '"case": "__done__"' "$RESULTS"; then done_seen=1; break; fi
  kill -0 "$PID" 2>/dev/null || break
  sleep 0.2
done

# The page's cases.
page_counts="$(python3 - "$RESULTS" <<'EOF'
import json, sys
p = f = 0
for line in open(sys.argv[1], encoding="utf-8"):
    if line.strip():
        r = json.loads(line)
        if r.get("case") != "__done__":
            p, f = (p + 1, f) if r.get("ok") else (p, f + 1)
print(p, f)
EOF
)"
python3 - "$RESULTS" <<'EOF'
import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    if not line.strip():
        continue
    r = json.loads(line)
    if r.get("case") == "__done__":
        continue
    d = r.get("detail", "")
    d = d if isinstance(d, str) else json.dumps(d, ensure_ascii=False)
    print(("PASS %s%s" % (r["case"], " (%s)" % d if d else "")) if r.get("ok")
          else "FAIL %s: %s" % (r["case"], d))
EOF
passed=$((passed + ${page_counts% *}))
failed=$((failed + ${page_counts#* }))
if [ "$done_seen" -eq 1 ]; then
  pass page_done
else
  fail page_done "no __done__ within ${timeout}s"
fi
# Keys pressed for the page came up again: a key left down would repeat into every window that
# takes the focus later (a dialog would be dismissed as soon as it shows).
check no_key_held_down python3 "$here/keys_held.py"

# The window, found through the program's process id.
WIN=""
if kill -0 "$PID" 2>/dev/null; then
  WIN="$(xdotool search --onlyvisible --pid "$PID" 2>/dev/null | head -1)"
fi
if [ -n "$WIN" ]; then
  pass window_found
  for f in "$here/cases/$suite"/*.sh; do
    [ -e "$f" ] || continue
    # shellcheck disable=SC1090
    . "$f"
  done
  # Close Window (Ctrl+W) raises the close request; nobody refuses it: exit status 0.
  # (--close-key ctrl+q ends it through Quit instead.)
  xdotool windowfocus --sync "$WIN" 2>/dev/null
  xdotool key --clearmodifiers "$close_key"
  for _ in $(seq 1 100); do
    kill -0 "$PID" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$PID" 2>/dev/null; then
    fail "${close_key}_ends_process" "still running 10 s after $close_key"
  else
    wait "$PID"
    status=$?
    PID=""
    check "${close_key}_ends_process_with_0" test "$status" -eq 0
  fi
else
  fail window_found "program not running or no visible window"
fi

if [ "$failed" -ne 0 ]; then
  echo "--- program stderr (last 40 lines; kept in $WORK) ---"
  tail -40 "$STDERR_LOG"
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
