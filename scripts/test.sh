#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test: the unit tests (headless) and
# the end-to-end tests (the real program under Xvfb against local HTTPS servers, run by ctest)
# in the g++ tree; the unit tests under AddressSanitizer/UBSan and a short fuzz run of every
# fuzz target in one clang tree; the unit tests under ThreadSanitizer. Ends with each stage's
# result and duration, and the count of tests.
#
# SKIP_FUZZ=1 and SKIP_SANITIZERS=1 leave stages out; FUZZ_SECONDS sets each target's time.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-test}
export CTEST_SUMMARY_FILE="$build/ctest-summaries.txt"

status=0
summary=()
# stage NAME COMMAND...: runs the command as one stage of the summary.
stage() {
  local name=$1 start=$SECONDS result=PASS
  shift
  echo "== $name"
  "$@" || { result=FAIL; status=1; }
  local took=$((SECONDS - start))
  summary+=("$(printf '%s  %3dm%02ds  %s' "$result" $((took / 60)) $((took % 60)) "$name")")
  [ "$result" = PASS ]
}

setup() { "$root/scripts/setup.sh"; }
# The test build serves the front end from a local HTTPS server with a throwaway certificate
# that only this build's web view accepts. Optimised as the program is, with line tables only:
# full debug information costs a quarter of the build's time.
build_plain() {
  local port=${E2E_PORT:-18443}
  "$root/tests/e2e/make_cert.sh" "$build/e2e-cert" >/dev/null &&
    BUILD_DIR="$build" "$root/scripts/build.sh" -DORVEL_BUILD_TESTS=ON \
      -DFRONTEND_HOST="localhost:$port" -DFRONTEND_TEST_CERT="$build/e2e-cert/e2e-cert.pem" \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
}
conformance() {
  "$build/tests/unit/url/url_tests" --gtest_filter='*Conformance*' | grep -E '\.json: ' &&
    "$build/tests/unit/urlpattern/urlpattern_tests" --gtest_filter='*Conformance*' |
    grep -E '^URL pattern data'
}

stage "install packages" setup || { printf '%s\n' "${summary[@]}"; exit 1; }
mkdir -p "$build" && : >"$CTEST_SUMMARY_FILE"
if stage "build (g++)" build_plain; then
  stage "conformance data" conformance
  stage "unit and end-to-end tests" "$root/scripts/ctest_quiet.sh" "$build"
fi
if [ "${SKIP_SANITIZERS:-0}" != 1 ] || [ "${SKIP_FUZZ:-0}" != 1 ]; then
  if stage "build (clang: AddressSanitizer/UBSan tests, fuzz targets)" \
    "$root/scripts/sanitize.sh" --build-only address; then
    [ "${SKIP_FUZZ:-0}" = 1 ] || stage "fuzz run" "$root/fuzz/run.sh" "${FUZZ_SECONDS:-10}"
    [ "${SKIP_SANITIZERS:-0}" = 1 ] ||
      stage "unit tests under AddressSanitizer/UBSan" "$root/scripts/sanitize.sh" --test-only address
  fi
fi
if [ "${SKIP_SANITIZERS:-0}" != 1 ]; then
  stage "build (g++: ThreadSanitizer tests)" "$root/scripts/sanitize.sh" --build-only thread &&
    stage "unit tests under ThreadSanitizer" "$root/scripts/sanitize.sh" --test-only thread
fi

echo "== summary"
printf '%s\n' "${summary[@]}"
# The tests of every ctest run above, added up.
awk '{ passed += $1; failed += $2 } END { printf "tests: %d passed, %d failed\n", passed, failed }' \
  "$CTEST_SUMMARY_FILE"
exit $status
