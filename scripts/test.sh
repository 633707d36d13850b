#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test: the unit tests (headless),
# the end-to-end tests (the real program under Xvfb against local HTTPS servers, run by ctest),
# the unit tests again under ThreadSanitizer and under AddressSanitizer/UBSan, and a short fuzz
# smoke run of every fuzz target.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-test}
"$root/scripts/setup.sh" || exit 1

# The test build serves the front end from a local HTTPS server with a throwaway certificate
# that only this build's web view accepts.
e2e_port=${E2E_PORT:-18443}
"$root/tests/e2e/make_cert.sh" "$build/e2e-cert" >/dev/null || exit 1
BUILD_DIR="$build" "$root/scripts/build.sh" -DORVEL_BUILD_TESTS=ON \
  -DFRONTEND_HOST="localhost:$e2e_port" \
  -DFRONTEND_TEST_CERT="$build/e2e-cert/e2e-cert.pem" || exit 1

status=0
echo "== conformance data"
"$build/tests/unit/url/url_tests" --gtest_filter='*Conformance*' | grep -E '\.json: '
"$build/tests/unit/urlpattern/urlpattern_tests" --gtest_filter='*Conformance*' |
  grep -E '^URL pattern data'

if [ "${SKIP_FUZZ:-0}" != 1 ]; then
  echo "== fuzz smoke run"
  "$root/fuzz/run.sh" "${FUZZ_SECONDS:-15}" || status=1
fi

echo "== unit and end-to-end tests"
(cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 300) || status=1

if [ "${SKIP_SANITIZERS:-0}" != 1 ]; then
  "$root/scripts/sanitize.sh" || status=1
fi
exit $status
