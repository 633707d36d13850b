#!/usr/bin/env bash
# Builds the benchmarks and runs them all; prints one table (Markdown) on standard output.
#
#   bench/run.sh [--quick] [--out FILE] [--only STAGE...]
#
# Build: its own tree (build-bench, or $ORVEL_BENCH_BUILD), Release, ORVEL_BUILD_BENCH=ON, the
# program built for the local benchmark server (FRONTEND_HOST localhost:PORT with a throwaway
# certificate), with $JOBS parallel jobs (all cores when unset). Run: bench/run.py under Xvfb.
# --quick runs fewer rounds (a smoke run); --only runs the named stages alone (see run.py).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORVEL_BENCH_BUILD:-$root/build-bench}"
port="${ORVEL_BENCH_PORT:-18643}"

bash "$root/tests/e2e/make_cert.sh" "$build/cert" >/dev/null
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVEL_BUILD_BENCH=ON \
  -DFRONTEND_HOST="localhost:$port" -DFRONTEND_TEST_CERT="$build/cert/e2e-cert.pem" >/dev/null

# The program, the page benchmarks and every other benchmark program that the tree defines.
wanted=(orvel_assistant_exe bench_page_host bench_minimal_webview bench_percall access_bench
  bench_url bench_glob bridge_bench download_bench bench_stalled)
# (Make lists "... name", Ninja "name: phony".)
known="$(cmake --build "$build" --target help |
  sed -n -e 's/^\.\.\. \([^ ]*\).*/\1/p' -e 's/^\([A-Za-z0-9_]*\): .*/\1/p')"
targets=()
for t in "${wanted[@]}"; do
  if grep -qx "$t" <<<"$known"; then targets+=("$t"); fi
done
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target "${targets[@]}" >"$build/bench-build.log" 2>&1 || {
  tail -30 "$build/bench-build.log" >&2
  exit 1
}

exec xvfb-run -a -s "-screen 0 1920x1080x24" \
  python3 "$root/bench/run.py" --build "$build" --port "$port" "$@"
