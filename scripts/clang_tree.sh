# shellcheck shell=bash disable=SC2034
# Sourced by scripts/sanitize.sh and fuzz/run.sh: the one clang tree (build-asan) that holds the
# unit tests under AddressSanitizer with UndefinedBehaviorSanitizer and the libFuzzer targets.
# Unoptimised with line tables: about a third quicker to build than -O1 (the sanitizers'
# instrumentation is what the optimiser spends its time on), still fast enough to run, and
# reports name their lines. The fuzz targets are optimised on their own (fuzz/CMakeLists.txt).
clang_tree="${CLANG_TREE_DIR:-$root/build-asan}"
clang_tree_options=(-DORVEL_SANITIZE=address -DORVEL_BUILD_TESTS=ON -DORVEL_BUILD_FUZZ=ON
  -DORVEL_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Sanitize
  -DCMAKE_CXX_FLAGS_SANITIZE="-O0 -g1" -DCMAKE_C_FLAGS_SANITIZE="-O0 -g1")
