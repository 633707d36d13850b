#!/usr/bin/env bash
# The program built with a malformed front-end host stops before any window with exit code 101
# and the two fatal lines.
set -u
exe="$1"
err=$(env -u DISPLAY -u WAYLAND_DISPLAY "$exe" 2>&1 >/dev/null)
code=$?
fail=0
[ "$code" = 101 ] || { echo "exit code $code, expected 101"; fail=1; }
grep -q "^thread 'generated orvel context creation' panicked at .*src/lib/run.cc:[0-9]*:[0-9]*:$" <<<"$err" ||
  { echo "missing the context thread's panic report"; fail=1; }
grep -qx 'called `Result::unwrap()` on an `Err` value: InvalidPort' <<<"$err" ||
  { echo "missing the unwrap message"; fail=1; }
[ "$(tail -n 1 <<<"$err")" = 'the generated Orvel `Context` panicked during creation' ] ||
  { echo "last line is not the failed-context line"; fail=1; }
[ $fail = 0 ] || { echo "--- stderr:"; echo "$err"; }
exit $fail
