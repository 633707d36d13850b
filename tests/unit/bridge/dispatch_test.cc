// Origin classification, the launch key, the access check with the program's real table, and
// routing.
#include <gtest/gtest.h>

#include <sstream>

#include "context/access/access_tables.h"
#include "shell/access/authority.h"
#include "tests/unit/bridge/bridge_fixture.h"
#include "tests/unit/page_calls.h"

namespace orvel::test {
namespace {

constexpr const char* kRun = "window.__ORVEL_INTERNALS__.runCallback(";

struct Case {
  const char* key;
  const char* origin;
  // "taken by <plugin>" or the rejection text.
  std::string expect;
};

// Sends the key over the scheme from `origin` and tells what happened.
std::string outcome(BridgeTest* t, std::vector<Taken>& taken, const Case& c,
                    std::shared_ptr<platform::HeadlessSchemeRequest> r) {
  (void)t;
  if (!r->finished()) return "unanswered";
  if (r->response_header("Orvel-Response") == "error")
    return Json::parse(r->response_text()).get<std::string>();
  if (taken.empty()) return "answered " + r->response_text();
  std::string who = taken.back().plugin.empty() ? "handler" : taken.back().plugin;
  (void)c;
  return "taken by " + who + " as " + taken.back().call.command;
}

std::string percent(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == ':')
      out += "%3A";
    else if (c == '|')
      out += "%7C";
    else
      out += c;
  }
  return out;
}

TEST_F(BridgeTest, AccessAndRoutingWithTheRealTable) {
  const std::vector<Case> cases = {
      {"plugin:fs|read_file", kFront, "taken by fs as read_file"},
      {"plugin:fs|read_file", "https://front.test:443", "taken by fs as read_file"},
      {"plugin:fs|read_file", "orvel://localhost/any/path", "taken by fs as read_file"},
      {"plugin:fs|open", kFront, "Command plugin:fs|open not allowed by ACL"},
      {"plugin:fs|read_file", "https://other.test",
       "Command plugin:fs|read_file not allowed by ACL"},
      {"plugin:fs|read_file", "https://front.test:8443",
       "Command plugin:fs|read_file not allowed by ACL"},
      {"plugin:fs|read_file", "http://front.test",
       "Command plugin:fs|read_file not allowed by ACL"},
      {"plugin:fs|read_file", "ipc://localhost", "Command plugin:fs|read_file not allowed by ACL"},
      {"plugin:tray|new", kFront, "plugin tray not found"},
      {"plugin:webview|internal_toggle_devtools", kFront,
       "Command internal_toggle_devtools not found"},
      {"plugin:webview|webview_size", kFront, "taken by webview as webview_size"},
      // The access check looks up the whole key.
      {"plugin:webview|webview_size|x", kFront,
       "Command plugin:webview|webview_size|x not allowed by ACL"},
      {"plugin:__ORVEL_CHANNEL__|fetch", kFront, "taken by __ORVEL_CHANNEL__ as fetch"},
      {"plugin:__ORVEL_CHANNEL__|fetch", "https://other.test",
       "taken by __ORVEL_CHANNEL__ as fetch"},
      // The exemption is what an entry declares, not a name the bridge knows: any origin reaches
      // an exempt entry by its exact key; a key that adds to it, or an entry of the same name
      // that declares nothing, is checked as any other.
      {"plugin:path|probe", "https://other.test", "taken by path as probe"},
      {"plugin:path|probe|x", kFront, "Command plugin:path|probe|x not allowed by ACL"},
      {"plugin:__ORVEL_CHANNEL__|fetch|x", kFront,
       "Command plugin:__ORVEL_CHANNEL__|fetch|x not allowed by ACL"},
      {"plugin:webview|fetch", kFront, "Command plugin:webview|fetch not allowed by ACL"},
      {"download_file", "https://other.test", "Command download_file not allowed by ACL"},
      {"get_version", "https://front.test:8443", "Command get_version not allowed by ACL"},
      {"download_file", kFront, "taken by handler as download_file"},
      {"download_file", "orvel://localhost", "taken by handler as download_file"},
      {"no_such_command", kFront, "Command no_such_command not found"},
      {"get_version ", kFront, "Command get_version  not found"},
      {"plugin:fs", kFront, "Command plugin:fs not allowed by ACL"},
      {"Plugin:fs|read_file", kFront, "Command Plugin:fs|read_file not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " from " + c.origin);
    taken_.clear();
    auto r = post(percent(c.key), headers(c.origin), "{}");
    EXPECT_EQ(outcome(this, taken_, c, r), c.expect);
  }
}

TEST_F(BridgeTest, GrantedCallCarriesItsRulesAndView) {
  post("plugin%3Afs%7Cread_file", "{\"path\":\"x\"}");
  ASSERT_EQ(taken_.size(), 1u);
  const CommandCall& call = taken_[0].call;
  ASSERT_EQ(call.rules.size(), 1u);
  const auto& allowed = shell_->authority()->table().allowed;
  EXPECT_EQ(call.rules[0], &allowed.find("plugin:fs|read_file")->second.front());
  EXPECT_EQ(call.view.id, view_);
  EXPECT_EQ(call.view.window_label, "main");
  EXPECT_EQ(call.view.webview_label, "main");
  EXPECT_EQ(std::get<Json>(call.body), Json::parse("{\"path\":\"x\"}"));

  // The channel's exempt fetch and the program's own commands carry no rules here.
  post("plugin%3A__ORVEL_CHANNEL__%7Cfetch", headers("https://other.test"), "");
  post("download_file", "{}");
  ASSERT_EQ(taken_.size(), 3u);
  EXPECT_TRUE(taken_[1].call.rules.empty());
  EXPECT_TRUE(taken_[2].call.rules.empty());
}

TEST_F(BridgeTest, AnotherWindowIsRefusedPluginKeysButReachesOwnCommands) {
  const auto other = add_view("other");
  auto r = platform_.inject_scheme_request(other, "POST", "ipc://localhost/plugin%3Afs%7Cread_file",
                                           headers(), Bytes{'{', '}'});
  EXPECT_EQ(r->response_text(), "\"Command plugin:fs|read_file not allowed by ACL\"");
  r = platform_.inject_scheme_request(other, "POST", "ipc://localhost/get_version", headers(),
                                      Bytes{});
  EXPECT_EQ(r->response_text(), "\"1.0.0\"");
}

TEST_F(BridgeTest, WithoutAnAuthorityEveryPluginKeyIsRefused) {
  build(nullptr);
  EXPECT_EQ(post("plugin%3Afs%7Cread_file", "{}")->response_text(),
            "\"Command plugin:fs|read_file not allowed by ACL\"");
  EXPECT_EQ(post("plugin%3A__ORVEL_CHANNEL__%7Cfetch", "{}")->response_text(), "\"taken\"");
  EXPECT_EQ(post("get_version", "{}")->response_text(), "\"1.0.0\"");
}

TEST_F(BridgeTest, FrontEndAddressWithAPort) {
  build(std::make_shared<AccessAuthority>(build_access_authority()),
        "https://127.0.0.1:8443/tool/index.html");
  EXPECT_EQ(post("get_version", headers("https://127.0.0.1:8443"), "")->response_text(),
            "\"1.0.0\"");
  EXPECT_EQ(post("get_version", headers("https://127.0.0.1"), "")->response_text(),
            "\"Command get_version not allowed by ACL\"");
}

TEST_F(BridgeTest, WrongLaunchKeyIsDroppedOnBothTransports) {
  const std::string wrong = "zzzzzzzzzzzzzzzzzzz!";
  testing::internal::CaptureStderr();
  auto r = post("get_version", headers(kFront, "application/json", wrong), "{}");
  const std::string scheme_err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(r->finished());
  EXPECT_EQ(r->finish_count(), 0);

  testing::internal::CaptureStderr();
  message(message_text("get_version", "{}", wrong));
  const std::string message_err = testing::internal::GetCapturedStderr();
  platform_.run_pending();
  EXPECT_TRUE(scripts().empty());

  for (const std::string& err : {scheme_err, message_err}) {
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.back(), '\n');
    EXPECT_NE(err.find("__ORVEL_INVOKE_KEY__"), std::string::npos) << err;
    EXPECT_NE(err.find(wrong), std::string::npos) << err;
    EXPECT_EQ(err.find(kKey), std::string::npos) << err;
  }

  // A key with a line break still makes one line; a long one is cut.
  testing::internal::CaptureStderr();
  message(message_text("get_version", "{}", "a\nb"));
  message(message_text("get_version", "{}", std::string(5000, 'k')));
  const std::string two = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(two.begin(), two.end(), '\n'), 2) << two;
  EXPECT_LT(two.size(), 1000u);
  EXPECT_TRUE(taken_.empty());
}

TEST_F(BridgeTest, SubframeMessagesAreClassifiedByTheirOwnUrl) {
  // A cross-origin frame holding the key gets the program's commands refused, and the
  // refusal names no grant of the main frame.
  message(message_text("download_file"), "https://other.test/frame.html", false);
  EXPECT_EQ(page_call(scripts().back()),
            std::string(kRun) + "22, \"Command download_file not allowed by ACL\")");
  message(message_text("plugin:fs|read_file"), "https://other.test/frame.html", false);
  EXPECT_EQ(page_call(scripts().back()),
            std::string(kRun) + "22, \"Command plugin:fs|read_file not allowed by ACL\")");
  // The same from the main frame's page is granted.
  message(message_text("plugin:fs|read_file"), kPage, true);
  EXPECT_EQ(page_call(scripts().back()), std::string(kRun) + "21, \"taken\")");
  ASSERT_EQ(taken_.size(), 1u);
}

// A message's caller is judged by its frame's document origin, as the scheme transport judges
// the Origin header: the same frames are local, or not, on both transports.
TEST_F(BridgeTest, MessageCallersAreClassifiedByTheirFramesOrigin) {
  struct Frame {
    const char* name;
    std::string url;
    std::string origin;  // what the frame's own scripts read as self.origin
    bool local;
    const char* scheme_answer;  // the scheme transport's answer to the same frame
  } frames[] = {
      {"the page", kPage, kFront, true, "null"},
      {"same-URL sandboxed frame", kPage, "null", false, "Origin header is not a valid URL"},
      {"sandboxed srcdoc frame", "about:srcdoc", "null", false, "Origin header is not a valid URL"},
      {"data: frame", "data:text/html,<script>1</script>", "null", false,
       "Origin header is not a valid URL"},
      {"srcdoc frame", "about:srcdoc", kFront, true, "null"},
      {"blob: frame", "blob:https://front.test/5b1c0d0e-1", kFront, true, "null"},
      {"about:blank frame", "about:blank", kFront, true, "null"},
      {"blob: frame of another origin", "blob:https://other.test/5b1c0d0e-1", "https://other.test",
       false, "\"Command download_file not allowed by ACL\""},
  };
  for (const auto& f : frames) {
    SCOPED_TRACE(f.name);
    taken_.clear();
    const std::string text = message_text("download_file");
    platform::ScriptMessage m{view_, f.url, false, text, f.origin};
    ASSERT_TRUE(platform_.post_message("ipc", m));
    const std::string want =
        f.local ? std::string(kRun) + "21, null)"
                : std::string(kRun) + "22, \"Command download_file not allowed by ACL\")";
    EXPECT_EQ(page_call(scripts().back()), want);
    EXPECT_EQ(taken_.size(), f.local ? 1u : 0u);

    // The scheme transport, given the Origin header this frame's requests carry.
    auto r = post("download_file", headers(f.origin == "null" ? "null" : f.origin), "{}");
    EXPECT_EQ(r->response_text(), f.scheme_answer);
  }
}

// A message whose frame origin cannot be known is dropped unanswered, like one without a URL.
TEST_F(BridgeTest, MessageWithoutAReadableFrameOriginIsDropped) {
  const std::string text = message_text("download_file");
  for (const char* origin : {"", "not a url"}) {
    platform::ScriptMessage m{view_, kPage, true, text, origin};
    ASSERT_TRUE(platform_.post_message("ipc", m));
  }
  EXPECT_TRUE(scripts().empty());
  EXPECT_TRUE(taken_.empty());
}

// Calls from one frame are judged each by their own frame URL and origin, whatever came before:
// the same URL with another origin, or with none that can be read, is judged afresh.
TEST_F(BridgeTest, EachCallIsJudgedByItsOwnOrigin) {
  const std::string text = message_text("download_file");
  const std::string granted = std::string(kRun) + "21, null)";
  const std::string refused =
      std::string(kRun) + "22, \"Command download_file not allowed by ACL\")";
  struct Post {
    const char* origin;
    const char* answer;  // nullptr: dropped, no reply
  } posts[] = {{kFront, granted.c_str()},
               {"not a url", nullptr},
               {kFront, granted.c_str()},
               {"null", refused.c_str()},
               {kFront, granted.c_str()},
               {"", nullptr},
               {"https://other.test", refused.c_str()}};
  for (const auto& p : posts) {
    SCOPED_TRACE(p.origin);
    const std::size_t before = scripts().size();
    platform::ScriptMessage m{view_, kPage, true, text, p.origin};
    ASSERT_TRUE(platform_.post_message("ipc", m));
    if (p.answer == nullptr) {
      EXPECT_EQ(scripts().size(), before);
    } else {
      ASSERT_EQ(scripts().size(), before + 1);
      EXPECT_EQ(page_call(scripts().back()), p.answer);
    }
  }
  // The scheme transport's Origin header the same way.
  for (const auto& [origin, answer] :
       {std::pair<const char*, const char*>{kFront, "null"},
        {"/tool", "Origin header is not a valid URL"},
        {kFront, "null"},
        {"https://other.test", "\"Command download_file not allowed by ACL\""},
        {kFront, "null"}}) {
    SCOPED_TRACE(origin);
    EXPECT_EQ(post("download_file", headers(origin), "{}")->response_text(), answer);
  }
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

// A command that causes another call while it runs (as a nested main loop would, or a platform
// call that answers at once) gets both routed: routing holds no lock across a command.
TEST_F(BridgeTest, ACommandMayCauseAnotherCallOnTheSameThread) {
  auto outer = post("plugin%3Afs%7Cexists", "{}");
  ASSERT_TRUE(outer->finished());
  EXPECT_EQ(outer->response_text(), R"("inner answered")");
  ASSERT_EQ(taken_.size(), 1u);
  EXPECT_EQ(taken_[0].call.command, "read_file");
}

// A granted call carries a share of the authority its rules point into.
TEST_F(BridgeTest, AGrantedCallSharesTheAuthority) {
  post("plugin%3Afs%7Cread_file", "{}");
  ASSERT_EQ(taken_.size(), 1u);
  EXPECT_EQ(taken_[0].call.authority.get(), shell_->authority());
  EXPECT_EQ(taken_[0].call.rules.size(), 1u);
}

// A page may send any number of wrong-key calls (a frame needs no key to try): none is ever
// answered, yet what the program holds per web view and writes to standard error is bounded.
TEST_F(BridgeTest, WrongKeyCallsAreBoundedInHeldRequestsAndLogLines) {
  const std::size_t n = 2000;
  const std::size_t open = bridge::WrongKeyCalls::kOpenPerWebView;
  std::vector<std::shared_ptr<platform::HeadlessSchemeRequest>> requests;
  testing::internal::CaptureStderr();
  for (std::size_t i = 0; i < n; ++i) {
    requests.push_back(post("get_version", headers(kFront, "application/json", "guess"), "{}"));
    message(message_text("get_version", "{}", "guess"));
  }
  bridge_.reset();  // the summary of what was not listed is written at the latest now
  const std::string err = testing::internal::GetCapturedStderr();
  platform_.run_pending();

  // No call was answered: the newest requests are still open, the older ones ended as failed
  // loads, and no script reached the page.
  std::size_t held = 0, abandoned = 0;
  for (const auto& r : requests) {
    EXPECT_FALSE(r->finished());
    if (r->abandoned())
      ++abandoned;
    else
      ++held;
  }
  EXPECT_EQ(held, open);
  EXPECT_EQ(abandoned, n - open);
  for (std::size_t i = n - open; i < n; ++i) EXPECT_FALSE(requests[i]->abandoned()) << i;
  EXPECT_TRUE(scripts().empty());
  EXPECT_TRUE(taken_.empty());

  // A few lines name the key each second; one summary line counts the rest; all 4,000 calls
  // are accounted for.
  std::size_t named = 0, counted = 0, lines = 0;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line); ++lines) {
    if (line.find("__ORVEL_INVOKE_KEY__ \"guess\"") != std::string::npos) ++named;
    auto at = line.find("orvel: dropped ");
    if (line.find("not listed one by one") != std::string::npos)
      counted += std::stoul(line.substr(at + 15));
    EXPECT_EQ(line.find(kKey), std::string::npos) << line;
  }
  EXPECT_LE(lines, 60u) << err.substr(0, 2000);
  EXPECT_EQ(named + counted, 2 * n);
}

}  // namespace
}  // namespace orvel::test
