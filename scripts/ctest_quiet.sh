#!/usr/bin/env bash
# Runs ctest in a build tree with every failure in full (--output-on-failure) but without a line
# per passing test: the start and pass lines are dropped, the failures, the count and the list
# of failed tests stay (the whole output is kept in BUILD_DIR/ctest.log). Extra arguments go to
# ctest. With CTEST_SUMMARY_FILE set, appends "PASSED FAILED" of the run to that file. Exits
# with ctest's status.
#
#   scripts/ctest_quiet.sh BUILD_DIR [ctest argument...]
set -uo pipefail
tree=$1
shift
cd "$tree" || exit 1
ctest --output-on-failure -j "$(nproc)" --timeout 300 "$@" | tee ctest.log |
  grep --line-buffered -Ev '^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$'
rc=${PIPESTATUS[0]}
if [ -n "${CTEST_SUMMARY_FILE:-}" ]; then
  sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' ctest.log |
    awk '{ print $2 - $1, $1 }' >>"$CTEST_SUMMARY_FILE"
fi
exit "$rc"
