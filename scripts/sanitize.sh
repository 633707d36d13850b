#!/usr/bin/env bash
# Builds the unit tests under ThreadSanitizer (build-tsan, g++) and under AddressSanitizer with
# UndefinedBehaviorSanitizer (build-asan, clang; the same tree holds the fuzz targets), and runs
# them. Any report fails the run. --build-only builds the trees, --test-only runs the tests of
# trees already built.
#
#   scripts/sanitize.sh [--build-only|--test-only] [thread|address]...   (default: both)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/clang_tree.sh
. "$root/scripts/clang_tree.sh"
build=1 run=1
case "${1:-}" in
  --build-only) run=0; shift ;;
  --test-only) build=0; shift ;;
esac
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(thread address)
status=0
for kind in "${kinds[@]}"; do
  case "$kind" in
    thread)
      tree="$root/build-tsan"
      compilers=()
      options=(-DORVEL_SANITIZE=thread -DORVEL_BUILD_TESTS=ON -DORVEL_BUILD_BENCH=OFF
        -DORVEL_BUILD_FUZZ=OFF -DCMAKE_BUILD_TYPE=Sanitize
        -DCMAKE_CXX_FLAGS_SANITIZE="-O1 -g1" -DCMAKE_C_FLAGS_SANITIZE="-O1 -g1")
      ;;
    address)
      tree="$clang_tree"
      compilers=(CC=clang CXX=clang++)
      options=("${clang_tree_options[@]}")
      ;;
    *) echo "usage: $0 [--build-only|--test-only] [thread|address]..." >&2; exit 2 ;;
  esac
  if [ "$build" = 1 ]; then
    echo "== building the $kind sanitizer tree ($tree)"
    env "${compilers[@]}" BUILD_DIR="$tree" "$root/scripts/build.sh" "${options[@]}" ||
      { status=1; continue; }
  fi
  [ "$run" = 1 ] || continue
  echo "== unit tests under the $kind sanitizer"
  # AddressSanitizer writes a warning of its own before the program's report of a failed
  # allocation, so the test of that report's exact text runs in the plain tree only.
  skip=()
  [ "$kind" = address ] && skip=(-E '^Fatal\.ExhaustedMemoryIsReportedWithItsSize$')
  # halt_on_error: the first report fails its test; death tests fork, which TSan allows here;
  # a failed allocation returns null, as the program's own allocator expects.
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 allocator_may_return_null=1" \
    ASAN_OPTIONS="detect_leaks=1 abort_on_error=0 allocator_may_return_null=1" \
    UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1" \
    "$root/scripts/ctest_quiet.sh" "$tree" "${skip[@]}" || status=1
done
exit $status
