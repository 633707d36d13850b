#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test: the unit tests (headless),
# the end-to-end tests (the real program under Xvfb against local servers) and a short fuzz
# smoke run. Prints the totals last.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-test}
"$root/scripts/setup.sh" || exit 1

# The end-to-end build serves the front end from a local HTTPS server with a throwaway
# certificate that only this build's web view accepts.
e2e_port=${E2E_PORT:-18443}
mkdir -p "$build"
if [ -x "$root/tests/e2e/make_cert.sh" ]; then
  "$root/tests/e2e/make_cert.sh" "$build/e2e-cert" >/dev/null || exit 1
  cert_args=(-DFRONTEND_HOST="localhost:$e2e_port" -DFRONTEND_TEST_CERT="$build/e2e-cert/cert.pem")
else
  cert_args=()
fi
BUILD_DIR="$build" "$root/scripts/build.sh" "${cert_args[@]}" || exit 1

status=0
(cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 300) || status=1

if [ -x "$root/tests/e2e/run.sh" ]; then
  "$root/tests/e2e/run.sh" "$build" "$e2e_port" || status=1
fi
if [ -x "$root/fuzz/run.sh" ] && [ "${SKIP_FUZZ:-0}" != 1 ]; then
  "$root/fuzz/run.sh" "${FUZZ_SECONDS:-20}" || status=1
fi
exit $status
