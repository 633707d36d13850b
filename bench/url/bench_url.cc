// Cost of parsing URLs and comparing origins, as the bridge and the scopes do.
#include <benchmark/benchmark.h>

#include "shell/support/url/url.h"

namespace {

using orvel::Url;

constexpr std::string_view kPage =
    "https://www.example.com/tool/index.html?lang=zh-CN&v=1.0.0#main";

void BM_ParseHttps(benchmark::State& state) {
  for (auto _ : state) {
    auto u = Url::parse(kPage);
    // Keeps the optimizer from discarding a parse whose result is otherwise unused, which would
    // leave nothing to time.
    benchmark::DoNotOptimize(u);
  }
}
BENCHMARK(BM_ParseHttps);

void BM_ParseRelative(benchmark::State& state) {
  // Parsed before the loop so that only the relative resolution is timed. The ".." steps out of
  // the base's /tool/ directory, so the path becomes /assets/app.js and the query v=2.
  const Url base = *Url::parse(kPage);
  for (auto _ : state) {
    auto u = Url::parse("../assets/app.js?v=2", &base);
    benchmark::DoNotOptimize(u);
  }
}
BENCHMARK(BM_ParseRelative);

void BM_ParseInternationalHost(benchmark::State& state) {
  for (auto _ : state) {
    auto u = Url::parse("https://\xe4\xbe\x8b\xe3\x81\x88.jp/tool/index.html");  // IDNA (ICU) path
    benchmark::DoNotOptimize(u);
  }
}
BENCHMARK(BM_ParseInternationalHost);

void BM_SameOrigin(benchmark::State& state) {
  const Url a = *Url::parse(kPage);
  // Port 443 is the https default, so this URL has the same origin as kPage although it spells the
  // port out and differs in path and query.
  const Url b = *Url::parse("https://www.example.com:443/other/page?x=1");
  for (auto _ : state) {
    bool same = a.same_origin(b);
    benchmark::DoNotOptimize(same);
  }
}
BENCHMARK(BM_SameOrigin);

void BM_OriginText(benchmark::State& state) {
  const Url a = *Url::parse(kPage);
  for (auto _ : state) {
    auto o = a.origin();
    benchmark::DoNotOptimize(o);
  }
}
BENCHMARK(BM_OriginText);

}  // namespace
