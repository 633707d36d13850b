# shellcheck shell=bash disable=SC2034
# Sourced by scripts/sanitize.sh and fuzz/run.sh: the one clang tree (build-asan) that holds the
# unit tests under AddressSanitizer with UndefinedBehaviorSanitizer and the libFuzzer targets.
# -O1 with line tables: quick to build, fast enough to run, and reports name their lines.
clang_tree="${CLANG_TREE_DIR:-$root/build-asan}"
clang_tree_options=(-DORVEL_SANITIZE=address -DORVEL_BUILD_TESTS=ON -DORVEL_BUILD_FUZZ=ON
  -DORVEL_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Sanitize
  -DCMAKE_CXX_FLAGS_SANITIZE="-O1 -g1" -DCMAKE_C_FLAGS_SANITIZE="-O1 -g1")
