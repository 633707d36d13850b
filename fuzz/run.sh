#!/usr/bin/env bash
# Builds every libFuzzer target under fuzz/*/ (targets named fuzz_* in each folder's
# CMakeLists.txt) in the clang tree that also holds the AddressSanitizer unit tests
# (build-asan, see scripts/clang_tree.sh), then runs each one for N seconds (first argument,
# default 30). Prints one line per target (runs, seconds, result); a target that crashes or
# reports a sanitizer error gets its report in full (the input, the stack; the progress lines
# left out) and its reproducer stays in build-asan/fuzz-artifacts/<target>/. Exits non-zero
# when a target fails or the build does. Naming targets after the seconds runs only those.
#
#   fuzz/run.sh [seconds] [fuzz_target...]
set -uo pipefail

seconds="${1:-30}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 [seconds] [fuzz_target...]" >&2
  exit 2
fi
shift $(($# > 0 ? 1 : 0))
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/clang_tree.sh
. "$root/scripts/clang_tree.sh"
build="$clang_tree"

requested=("$@")
CC=clang CXX=clang++ CONFIGURE_ONLY=1 BUILD_DIR="$build" "$root/scripts/build.sh" \
  "${clang_tree_options[@]}" || exit 1
# Every fuzz_* target the configured tree defines.
# (Ninja lists "name: phony", Make "... name".)
mapfile -t targets < <(cmake --build "$build" --target help |
  sed -n 's/^\(\.\.\. \)\{0,1\}\(fuzz_[A-Za-z0-9_]*\)\(: .*\)\{0,1\}$/\2/p' | sort -u)
if [ "${#requested[@]}" -gt 0 ]; then
  for t in "${requested[@]}"; do
    if ! printf '%s\n' "${targets[@]}" | grep -qx -- "$t"; then
      echo "unknown fuzz target: $t" >&2
      exit 2
    fi
  done
  targets=("${requested[@]}")
fi
if [ "${#targets[@]}" -eq 0 ]; then
  echo "no fuzz_* targets under $root/fuzz" >&2
  exit 2
fi

cmake --build "$build" --target "${targets[@]}" -j "${JOBS:-$(nproc)}" >"$build/fuzz-build.log" 2>&1 ||
  { cat "$build/fuzz-build.log"; echo "fuzz targets: build FAILED" >&2; exit 1; }

status=0
for t in "${targets[@]}"; do
  bin="$(find "$build/fuzz" -type f -name "$t" -perm -u+x | head -n 1)"
  if [ -z "$bin" ]; then
    echo "$t: binary not found" >&2
    exit 2
  fi
  rel="$(dirname "${bin#"$build"/}")"
  dir="$root/$rel"
  corpus="$build/fuzz-corpus/$t"
  artifacts="$build/fuzz-artifacts/$t"
  log="$build/fuzz-logs/$t.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  args=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/")
  if [ -f "$dir/$t.dict" ]; then args+=(-dict="$dir/$t.dict"); fi
  seeds=()
  if [ -d "$dir/corpus" ]; then seeds=("$dir/corpus"); fi
  start=$SECONDS
  "$bin" "${args[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)
  line=$(printf '%-22s %10s runs %5ss' "$t" "${runs:-?}" $((SECONDS - start)))
  if [ "$rc" = 0 ]; then
    echo "$line  clean"
  else
    echo "$line  FAILED (exit $rc; reproducer in $artifacts)"
    # The report in full: libFuzzer's progress lines ("#123 NEW ...") are all that is left out.
    echo "---- $t: report"
    grep -Ev '^#[0-9]+[[:space:]]' "$log"
    echo "---- $t: end of report"
    status=1
  fi
done
exit "$status"
