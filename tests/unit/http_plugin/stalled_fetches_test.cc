// A thousand requests waiting on a server that accepts and never answers hold no thread: the
// file commands still answer while they all wait, and each of them ends when it is cancelled.
#include <gtest/gtest.h>

#include <fstream>

#include "shell/plugins/http/http_state.h"
#include "shell/plugins/plugins.h"
#include "tests/unit/http/support/stalled_server.h"
#include "tests/unit/http/support/test_server.h"
#include "tests/unit/plugins/plugin_fixture.h"

namespace orvel::test {
namespace {

constexpr std::size_t kStalled = 1000;

class StalledFetches : public PluginTest {
 protected:
  void SetUp() override {
    // Each request holds a socket here and one in the server.
    if (!allow_descriptors(3 * kStalled + 512)) GTEST_SKIP() << "too few file descriptors";
    std::vector<PluginPtr> plugins;
    plugins.push_back(http_plugin::make_http_plugin(std::make_shared<http_plugin::HttpState>()));
    plugins.push_back(create_fs_plugin());
    use(std::move(plugins));
    platform_.navigate(view_, "https://localhost:21600/tool/index.html");
    platform_.run_pending();
  }

  // Starts one call per argument object, then turns the main loop until all are answered.
  std::vector<PageAnswer> call_each(const std::string& command, const std::vector<Json>& args) {
    std::vector<std::shared_ptr<Pending>> calls;
    for (const Json& a : args) {
      start(command, a);
      calls.push_back(pending_);
    }
    EXPECT_TRUE(pump_until([&] { return all_answered(calls); }, std::chrono::seconds(60)))
        << command;
    return answers(calls);
  }

  static bool all_answered(const std::vector<std::shared_ptr<Pending>>& calls) {
    for (const auto& c : calls) {
      std::lock_guard guard(c->lock);
      if (!c->answer) return false;
    }
    return true;
  }
  static std::size_t answered_count(const std::vector<std::shared_ptr<Pending>>& calls) {
    std::size_t n = 0;
    for (const auto& c : calls) {
      std::lock_guard guard(c->lock);
      n += c->answer.has_value();
    }
    return n;
  }
  static std::vector<PageAnswer> answers(const std::vector<std::shared_ptr<Pending>>& calls) {
    std::vector<PageAnswer> out;
    for (const auto& c : calls) {
      std::lock_guard guard(c->lock);
      out.push_back(c->answer.value_or(PageAnswer{}));
    }
    return out;
  }

  ScopedNoProxies no_proxies_;
  TempDir home_;
  ScopedEnv home_env_{"HOME", home_.path()};
};

TEST_F(StalledFetches, FileCommandsAnswerWhileAThousandRequestsWaitAndCancelEndsEach) {
  StalledServer server;
  std::vector<Json> configs;
  for (std::size_t i = 0; i < kStalled; ++i) {
    configs.push_back({{"clientConfig",
                        {{"method", "GET"},
                         {"url", server.url("/" + std::to_string(i))},
                         {"headers", Json::array()}}}});
  }
  std::vector<Json> rids;
  for (const PageAnswer& a : call_each("fetch", configs)) {
    ASSERT_TRUE(a.ok) << a.value.dump();
    rids.push_back({{"rid", a.value}});
  }

  std::vector<std::shared_ptr<Pending>> sends;
  for (const Json& rid : rids) {
    start("fetch_send", rid);
    sends.push_back(pending_);
  }
  // Every request reaches the server and waits there.
  ASSERT_TRUE(pump_until([&] { return server.accepted() == kStalled; }, std::chrono::seconds(60)))
      << server.accepted() << " of " << kStalled << " connected";

  // A file command is answered while all of them wait.
  const std::string file = home_.file("notes.bin");
  std::ofstream(file, std::ios::binary) << std::string("\x01\x02\x03", 3);
  start_in("fs", "read_file", {{"path", file}});
  auto read = answer();
  ASSERT_TRUE(read) << "read_file was not answered";
  EXPECT_TRUE(read->ok) << read->value.dump();
  EXPECT_EQ(read->value, Json(Bytes{1, 2, 3}));
  EXPECT_EQ(answered_count(sends), 0u);
  EXPECT_EQ(server.accepted(), kStalled);

  // Each cancel ends its request.
  for (const PageAnswer& a : call_each("fetch_cancel", rids)) EXPECT_EQ(a.text, "null");
  ASSERT_TRUE(pump_until([&] { return all_answered(sends); }, std::chrono::seconds(60)))
      << answered_count(sends) << " of " << kStalled << " answered";
  for (const PageAnswer& a : answers(sends)) {
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.value, Json("Request canceled"));
  }
}

}  // namespace
}  // namespace orvel::test
