// Cost of building the access data once at start-up, and of the per-call access check.
#include <benchmark/benchmark.h>

#include "context/access/access_tables.h"

namespace orvel {
namespace {

// The authority is built and destroyed inside the loop, so its teardown is timed along with the
// build.
void BM_BuildAccessAuthority(benchmark::State& state) {
  for (auto _ : state) {
    AccessAuthority authority = build_access_authority();
    benchmark::DoNotOptimize(authority);
  }
}
BENCHMARK(BM_BuildAccessAuthority)->Unit(benchmark::kMicrosecond);

void BM_BuildCommandTable(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(build_command_table());
}
BENCHMARK(BM_BuildCommandTable)->Unit(benchmark::kMicrosecond);

void BM_BuildRulebooks(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(build_rulebooks());
}
BENCHMARK(BM_BuildRulebooks)->Unit(benchmark::kMicrosecond);

// Shared by the three match benchmarks. The authority is built before the loop, so its cost stays
// out of the figure. The lookup's result is not checked: a key whose rules change is still
// measured, under a name that no longer fits.
void match(benchmark::State& state, const char* key) {
  const AccessAuthority authority = build_access_authority();
  const CallerOrigin origin = CallerOrigin::local();
  for (auto _ : state) {
    // Taken and released in each iteration, so the time covers locking as well as the lookup.
    auto guard = authority.lock();
    benchmark::DoNotOptimize(authority.match_rules(key, "main", "main", origin));
  }
}
void BM_MatchGranted(benchmark::State& state) { match(state, "plugin:window|is_maximized"); }
void BM_MatchGrantedThreeRules(benchmark::State& state) { match(state, "plugin:fs|mkdir"); }
void BM_MatchRefused(benchmark::State& state) { match(state, "plugin:window|set_title"); }
BENCHMARK(BM_MatchGranted);
BENCHMARK(BM_MatchGrantedThreeRules);
BENCHMARK(BM_MatchRefused);

void BM_CommandScopeCached(benchmark::State& state) {
  // Static, so one kind serves every call of this function; the library may call it repeatedly
  // while settling the iteration count.
  static const ScopeKind<std::string> kind([](const nlohmann::json& e) -> Expected<std::string> {
    return e.at("url").get<std::string>();
  });
  const AccessAuthority authority = build_access_authority();
  // Matched once, outside the timing. The loop dereferences the result unchecked, so this key must
  // keep matching.
  const auto rules =
      authority.match_rules("plugin:http|fetch", "main", "main", CallerOrigin::local());
  for (auto _ : state) benchmark::DoNotOptimize(authority.command_scope(*rules, kind));
}
BENCHMARK(BM_CommandScopeCached);

}  // namespace
}  // namespace orvel
