// The bridge's costs per call: reading each transport's wire form, writing reply scripts (with
// a plain copy of the same size as the measure of memory speed). Whole calls through either
// transport are in bench/percall.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "shell/bridge/json_reader.h"
#include "shell/bridge/message.h"
#include "shell/bridge/scheme_wire.h"
#include "shell/support/base/utf8.h"

namespace {

using namespace orvel;

constexpr const char* kKey = "0123456789abcdefghij";

platform::HeaderList scheme_headers() {
  return {{"Content-Type", "application/json"},
          {"Orvel-Callback", "11"},
          {"Orvel-Error", "12"},
          {"Orvel-Invoke-Key", kKey},
          {"Origin", "https://front.test"}};
}

void BM_ReadSchemeRequest(benchmark::State& state) {
  const auto headers = scheme_headers();
  const std::string body = R"({"path":"/tmp/a.txt","options":{"baseDir":1}})";
  for (auto _ : state) {
    auto outcome =
        bridge::read_scheme_request("POST", "ipc://localhost/plugin%3Afs%7Cread_file", headers,
                                    std::vector<std::uint8_t>(body.begin(), body.end()), true);
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_ReadSchemeRequest);

void BM_ReadMessage(benchmark::State& state) {
  const std::string text =
      std::string(
          R"({"cmd":"plugin:fs|read_file","callback":1,"error":2,"payload":{"path":"/tmp/a"},)") +
      R"("options":{"headers":{"x":"y"}},"__ORVEL_INVOKE_KEY__":")" + kKey + "\"}";
  for (auto _ : state) {
    auto call = bridge::read_message(text);
    benchmark::DoNotOptimize(call);
  }
}
BENCHMARK(BM_ReadMessage);

// A JSON text of about n bytes as a command answers it: an array of records whose strings
// hold a quote or a backslash now and then.
std::string reply_text(std::size_t n) {
  std::string text = "[";
  for (std::size_t i = 0; text.size() < n; ++i) {
    if (i != 0) text += ',';
    text += R"({"id":)" + std::to_string(i) + R"(,"name":"file )" + std::to_string(i) +
            (i % 8 == 0 ? R"( it's here","path":"C:\\data\\)" : R"(","path":"/data/)") +
            std::to_string(i * 7) + R"(.bin","size":)" + std::to_string(i * 4096) + "}";
  }
  text += ']';
  return text;
}

// A message whose payload is a JSON array of about n bytes, as the page's message
// transport sends a large argument.
std::string large_message(std::size_t n) {
  return std::string(R"({"cmd":"bench_sink","callback":1,"error":2,"options":)") +
         R"({"customProtocolIpcBlocked":true},"payload":)" + reply_text(n) +
         R"(,"__ORVEL_INVOKE_KEY__":")" + kKey + "\"}";
}

void BM_ReadMessageLarge(benchmark::State& state) {
  const std::string text = large_message(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto call = bridge::read_message(text);
    benchmark::DoNotOptimize(call);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadMessageLarge)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// Reads the message over and over; the value is freed outside the timing, as the bridge frees
// a large body on a worker once its command has settled.
void read_only(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto call = bridge::read_message(text);
    benchmark::DoNotOptimize(call);
    state.PauseTiming();
    call = unexpected(std::string());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The same, reading only.
void BM_ReadMessageLargeReadOnly(benchmark::State& state) {
  read_only(state, large_message(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_ReadMessageLargeReadOnly)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// Raw bytes as the page's message transport sends them: the text of their array of numbers
// (state.range(0) bytes, about 3.7 text bytes each). Reading only.
void BM_ReadMessageLargeBytes(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::string text = R"({"cmd":"bench_sink","callback":1,"error":2,"options":)"
                     R"({"customProtocolIpcBlocked":true},"payload":[)";
  for (std::size_t i = 0; i < n; ++i) {
    if (i != 0) text += ',';
    text += std::to_string(i & 255);
  }
  text += R"(],"__ORVEL_INVOKE_KEY__":")" + std::string(kKey) + "\"}";
  read_only(state, text);
}
BENCHMARK(BM_ReadMessageLargeBytes)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// A reply of about state.range(0) bytes from the program's own writer: written plainly or in
// the parse form, without a check.
void BM_ReplyScript(benchmark::State& state) {
  const ResolvedJson text{reply_text(static_cast<std::size_t>(state.range(0))), true};
  for (auto _ : state) benchmark::DoNotOptimize(bridge::reply_script(text, 1, 2));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.text.size()));
}
BENCHMARK(BM_ReplyScript)->Arg(1024)->Arg(10241)->Arg(1 << 20)->Arg(10 << 20);

// The same text from elsewhere: checked, then written.
void BM_ReplyScriptChecked(benchmark::State& state) {
  const ResolvedJson text{reply_text(static_cast<std::size_t>(state.range(0))), false};
  for (auto _ : state) benchmark::DoNotOptimize(bridge::reply_script(text, 1, 2));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.text.size()));
}
BENCHMARK(BM_ReplyScriptChecked)->Arg(1 << 20)->Arg(10 << 20);

// Raw bytes written as an array of numbers (bytes processed: the bytes, not the text).
void BM_ReplyScriptBytes(benchmark::State& state) {
  ResolvedBytes bytes{Bytes(static_cast<std::size_t>(state.range(0)))};
  for (std::size_t i = 0; i < bytes.bytes.size(); ++i)
    bytes.bytes[i] = static_cast<std::uint8_t>(i);
  for (auto _ : state) benchmark::DoNotOptimize(bridge::reply_script(bytes, 1, 2));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.bytes.size()));
}
BENCHMARK(BM_ReplyScriptBytes)->Arg(10 << 20);

// Memory speed on this machine: a copy of the same size into a new string.
void BM_CopyBaseline(benchmark::State& state) {
  const std::string text = reply_text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(std::string(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CopyBaseline)->Arg(10 << 20);

void BM_CheckJson(benchmark::State& state) {
  const std::string text = reply_text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(orvel::bridge::check_json(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CheckJson)->Arg(1 << 20)->Arg(10 << 20);

// The UTF-8 check every message text gets before it is read: a 10 MiB message, against the
// same check made a byte at a time.
void BM_CheckUtf8(benchmark::State& state) {
  const std::string text = large_message(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(is_utf8(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CheckUtf8)->Arg(10 << 20);

void BM_CheckUtf8ByteByByte(benchmark::State& state) {
  const std::string text = large_message(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    bool valid = true;
    for (std::size_t i = 0; i < text.size() && valid;) {
      const std::size_t n = utf8_sequence_length(text, i);
      valid = n != 0;
      i += n;
    }
    benchmark::DoNotOptimize(valid);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CheckUtf8ByteByByte)->Arg(10 << 20);

void BM_ScriptValue(benchmark::State& state) {
  const std::string text = reply_text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(orvel::bridge::script_value(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ScriptValue)->Arg(1 << 20);

}  // namespace
