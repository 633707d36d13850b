#!/usr/bin/env bash
# Builds every libFuzzer target under fuzz/*/ (targets named fuzz_* in each
# folder's CMakeLists.txt) with clang into build-fuzz, then runs each one for N
# seconds (first argument, default 30). Exits non-zero as soon as a target
# crashes, reports a sanitizer error or fails to build; the reproducer is left in
# build-fuzz/artifacts/. Naming targets after the seconds runs only those.
#
#   fuzz/run.sh [seconds] [fuzz_target...]
set -euo pipefail

seconds="${1:-30}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 [seconds] [fuzz_target...]" >&2
  exit 2
fi
shift $(($# > 0 ? 1 : 0))
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"

requested=("$@")
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" "${generator[@]}" \
  -DORVEL_BUILD_FUZZ=ON -DORVEL_BUILD_TESTS=OFF -DORVEL_BUILD_BENCH=OFF >/dev/null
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

cmake --build "$build" --target "${targets[@]}" -j"$(nproc)"

status=0
for t in "${targets[@]}"; do
  bin="$(find "$build/fuzz" -type f -name "$t" -perm -u+x | head -n 1)"
  if [ -z "$bin" ]; then
    echo "$t: binary not found" >&2
    exit 2
  fi
  rel="$(dirname "${bin#"$build"/}")"
  dir="$root/$rel"
  corpus="$build/corpus/$t"
  mkdir -p "$corpus" "$build/artifacts/$t"
  args=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/")
  if [ -f "$dir/$t.dict" ]; then args+=(-dict="$dir/$t.dict"); fi
  seeds=()
  if [ -d "$dir/corpus" ]; then seeds=("$dir/corpus"); fi
  echo "== $t: ${seconds}s"
  if ! "$bin" "${args[@]}" "$corpus" "${seeds[@]}"; then
    echo "== $t: FAILED (artifacts in $build/artifacts/$t)" >&2
    status=1
    break
  fi
  echo "== $t: clean"
done
exit "$status"
