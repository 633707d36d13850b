#!/usr/bin/env bash
# Builds the unit tests under ThreadSanitizer (build-tsan) and under AddressSanitizer with
# UndefinedBehaviorSanitizer (build-asan), and runs them. Any report fails the run.
#
#   scripts/sanitize.sh [thread|address]...   (default: both)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(thread address)
status=0
for kind in "${kinds[@]}"; do
  case "$kind" in
    thread) build="$root/build-tsan" ;;
    address) build="$root/build-asan" ;;
    *) echo "usage: $0 [thread|address]..." >&2; exit 2 ;;
  esac
  echo "== unit tests under the $kind sanitizer"
  # AddressSanitizer writes a warning of its own before the program's report of a failed
  # allocation, so the test of that report's exact text runs in the plain tree only.
  skip=()
  [ "$kind" = address ] && skip=(-E '^Fatal\.ExhaustedMemoryIsReportedWithItsSize$')
  # -O1 with line tables: quick to build, fast enough to run, and reports name their lines.
  BUILD_DIR="$build" "$root/scripts/build.sh" -DORVEL_SANITIZE="$kind" -DORVEL_BUILD_TESTS=ON \
    -DORVEL_BUILD_BENCH=OFF -DORVEL_BUILD_FUZZ=OFF -DCMAKE_BUILD_TYPE=Sanitize \
    -DCMAKE_CXX_FLAGS_SANITIZE="-O1 -g1" -DCMAKE_C_FLAGS_SANITIZE="-O1 -g1" ||
    { status=1; continue; }
  # halt_on_error: the first report fails its test; death tests fork, which TSan allows here;
  # a failed allocation returns null, as the program's own allocator expects.
  (cd "$build" &&
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 allocator_may_return_null=1" \
    ASAN_OPTIONS="detect_leaks=1 abort_on_error=0 allocator_may_return_null=1" \
    UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1" \
    ctest --output-on-failure -j "$(nproc)" --timeout 300 "${skip[@]}") || status=1
done
exit $status
