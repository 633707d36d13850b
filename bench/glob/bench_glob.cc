// Matching costs of the access checks: path scope globs, window-label globs
// and the HTTP scope's URL patterns.
#include <benchmark/benchmark.h>

#include "shell/support/glob/glob.h"
#include "shell/support/urlpattern/urlpattern.h"

namespace {

// The file-system scope's match options.
constexpr orvel::GlobOptions kPathOptions{false, true, false};
constexpr const char* kPath = "/home/user/Documents/projects/2024/report-final.docx";

void BM_GlobAnyAbsolutePath(benchmark::State& state) {
  // Compiled before the loop, so only matching is timed. The result is dereferenced unchecked, so
  // the pattern must stay valid.
  const orvel::Glob glob = *orvel::Glob::compile("**/*");
  for (auto _ : state) benchmark::DoNotOptimize(glob.matches(kPath, kPathOptions));
}
BENCHMARK(BM_GlobAnyAbsolutePath);

void BM_GlobHomeDocumentsTree(benchmark::State& state) {
  // A literal prefix, after which ** has projects/2024/report-final.docx left to cover.
  const orvel::Glob glob = *orvel::Glob::compile("/home/user/Documents/**");
  for (auto _ : state) benchmark::DoNotOptimize(glob.matches(kPath, kPathOptions));
}
BENCHMARK(BM_GlobHomeDocumentsTree);

// The plugin scope checks hidden components; the step program runs in full here.
void BM_GlobAnyAbsolutePathLeadingDotRule(benchmark::State& state) {
  const orvel::Glob glob = *orvel::Glob::compile("**/*");
  // Differs from kPathOptions in the last flag alone. No component of kPath starts with a dot, so
  // the rule adds work without refusing the path.
  const orvel::GlobOptions opts{false, true, true};
  for (auto _ : state) benchmark::DoNotOptimize(glob.matches(kPath, opts));
}
BENCHMARK(BM_GlobAnyAbsolutePathLeadingDotRule);

void BM_GlobWildcardsInTheMiddle(benchmark::State& state) {
  // On kPath the first * takes "user", ** takes "projects/2024", the next * takes "final" and ?
  // takes the "x" of ".docx".
  const orvel::Glob glob = *orvel::Glob::compile("/home/*/Documents/**/report-*.doc?");
  for (auto _ : state) benchmark::DoNotOptimize(glob.matches(kPath, kPathOptions));
}
BENCHMARK(BM_GlobWildcardsInTheMiddle);

void BM_GlobWindowLabel(benchmark::State& state) {
  const orvel::Glob glob = *orvel::Glob::compile("main");
  // No wildcards and equal text, matched with the default options instead of kPathOptions.
  for (auto _ : state) benchmark::DoNotOptimize(glob.matches("main"));
}
BENCHMARK(BM_GlobWindowLabel);

void BM_UrlPatternAnyHttpsHostAndPort(benchmark::State& state) {
  const orvel::UrlPattern pattern = *orvel::UrlPattern::create("https://*:*");
  for (auto _ : state) {
    // The URL is passed as text each time, so any parsing test does is timed, while creating the
    // pattern is not.
    benchmark::DoNotOptimize(pattern.test("https://example.com:8443/a/b?q=1"));
  }
}
BENCHMARK(BM_UrlPatternAnyHttpsHostAndPort);

}  // namespace
