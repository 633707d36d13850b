// The "http" plugin's commands as the page calls them, on the headless platform with the
// program's access tables, against the loopback test server: argument errors and their texts,
// the URL scope, the headers the server sees, data: URLs, the response head and the body
// stream, handles used once, cancelling, and the cookie store with its file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "shell/events/pending_channel_data.h"
#include "shell/plugins/http/http_state.h"
#include "shell/support/base/ascii.h"
#include "tests/unit/http/support/h2_server.h"
#include "tests/unit/http/support/test_server.h"
#include "tests/unit/page_calls.h"
#include "tests/unit/plugins/plugin_fixture.h"

namespace orvel::test {
namespace {

// Drives the plugin through the same calls a page makes and compares exact answers with what the
// test server received. A request takes three steps: fetch checks the configuration and returns a
// request handle, fetch_send returns the response head with a second handle, and fetch_read_body
// streams the body to a channel. The fixture's helpers wrap these steps, and tests of cancelling
// or waiting start them one at a time. Each test has its own home folder and cookie store, while
// the loopback server is shared.
constexpr const char* kPage = "https://localhost:21600/tool/index.html";

Json config(const std::string& url, Json extra = Json::object()) {
  Json c = {{"method", "GET"}, {"url", url}, {"headers", Json::array()}};
  // Members of `extra` replace the defaults of the same name, so {"method", "POST"} overrides GET.
  for (auto& [k, v] : extra.items()) c[k] = v;
  return c;
}

// A `headers` value: [name, value] pairs in order.
Json pairs(std::initializer_list<std::pair<std::string, std::string>> list) {
  Json out = Json::array();
  // Json::array keeps each pair an array. Nested braces around string pairs could be read as a
  // JSON object, which would lose order and repeated names.
  for (const auto& [n, v] : list) out.push_back(Json::array({n, v}));
  return out;
}

// The header lines of the echo route's answer ("name: value" after the request line).
std::vector<std::string> echoed(const std::string& echo, const std::string& name) {
  // An empty result means that the header was not sent; a header sent twice gives two values.
  std::vector<std::string> out;
  std::istringstream lines(echo);
  std::string line;
  std::getline(lines, line);  // request line
  // Stops at the blank line after the headers, so body text that looks like a header is not
  // counted.
  while (std::getline(lines, line) && !line.empty()) {
    auto colon = line.find(": ");
    if (colon == std::string::npos) continue;
    std::string n = line.substr(0, colon);
    // `name` has to be given in lowercase, since only the received name is lowered. The cast
    // avoids passing a negative char to tolower, which is undefined.
    for (auto& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (n == name) out.push_back(line.substr(colon + 2));
  }
  return out;
}

// Starts a new plugin for each test, with helpers that run the command sequence and rebuild the
// body from the scripts sent to the web view.
class HttpPlugin : public PluginTest {
 protected:
  // Built on first use and kept for the whole process, so its port stays the same from test to
  // test.
  static LocalServer& server() {
    static LocalServer s;
    return s;
  }

  void SetUp() override { start_plugin(); }
  void TearDown() override {
    // Lets a background save finish before the members, and with them the home folder, are
    // destroyed. Both pointers are checked because a test may not have started the plugin, or its
    // start may have failed.
    if (state_ && state_->saver) state_->saver->wait_idle(5000);
  }

  // Starts the plugin with HOME in the test's folder, so the cookie file is the test's own.
  void start_plugin() {
    // A fresh state on each call lets a test call this again to act as a program restart: what
    // lived in memory is gone, and what the cookie file holds is read again.
    state_ = std::make_shared<http_plugin::HttpState>();
    use(http_plugin::make_http_plugin(state_));
    platform_.navigate(view_, kPage);
    platform_.run_pending();
  }
  std::string cookie_file() const { return home_.path() + "/Library/Caches/.cookies"; }

  // fetch + fetch_send; the head's answer.
  PageAnswer send(const Json& client_config) {
    auto rid = call("fetch", {{"clientConfig", client_config}});
    EXPECT_TRUE(rid.ok) << rid.value.dump();
    // Hands back the failed fetch itself, so the caller sees its error text in place of a head.
    if (!rid.ok) return rid;
    return call("fetch_send", {{"rid", rid.value}});
  }

  // The body stream's messages for a channel from the scripts the web view was given, parked
  // ones taken as the page's fetch would take them; stops at the end message.
  struct Stream {
    // `messages` holds the channel's data in order, without the end message; `ended` tells whether
    // that end message was seen.
    std::vector<Bytes> messages;
    bool ended = false;
  };
  Stream stream(CallbackId channel) {
    static const std::regex inline_bytes(R"re(message: new Uint8Array\(\[([0-9,]*)\]\)\.buffer)re");
    static const std::regex parked(R"re('Orvel-Channel-Id': "(\d+)")re");
    // The closing ", {" is part of the search text, so channel 4 does not also match channel 41.
    const std::string head = "runCallback(" + std::to_string(channel) + ", {";
    constexpr std::string_view kEnd = R"({"end":true,)";
    Stream out;
    // First waits for the channel's end message and then collects in a second pass, so the list is
    // not gathered while pieces are still arriving. If the end never comes, `ended` stays false
    // and the caller reports it.
    pump_until([&] {
      for (const auto& script : platform_.webview(view_)->evaluated) {
        const std::string s = page_call(script);
        if (s.find(head) != std::string::npos && s.find(kEnd) != std::string::npos) return true;
      }
      return false;
    });
    for (const auto& script : platform_.webview(view_)->evaluated) {
      const std::string s = page_call(script);
      if (s.find(head) == std::string::npos) continue;
      std::smatch m;
      if (s.find(kEnd) != std::string::npos) {
        out.ended = true;
      } else if (std::regex_search(s, m, inline_bytes)) {
        // Small messages are written into the script as a list of decimal byte values.
        Bytes b;
        std::stringstream list(m[1].str());
        std::string n;
        while (std::getline(list, n, ',')) b.push_back(static_cast<std::uint8_t>(std::stoi(n)));
        out.messages.push_back(std::move(b));
      } else if (std::regex_search(s, m, parked)) {
        // Larger messages are named by id and fetched separately, for the web view they were sent
        // to. Taking one removes it, so a channel with parked messages can be collected once.
        auto body = pending_channel_data().take(std::stoul(m[1].str()), view_);
        EXPECT_TRUE(body && std::holds_alternative<Bytes>(*body));
        if (body) out.messages.push_back(std::get<Bytes>(std::move(*body)));
      }
    }
    return out;
  }

  // fetch_read_body of a response; the body, every piece's framing checked.
  std::string read_body(const Json& rid) {
    // The web view keeps its old scripts, so reusing a channel would mix an earlier body's
    // messages into this one.
    const CallbackId channel = ++channels_;
    auto r = call("fetch_read_body",
                  {{"rid", rid}, {"streamChannel", "__CHANNEL__:" + std::to_string(channel)}});
    EXPECT_TRUE(r.ok) << r.value.dump();
    EXPECT_EQ(r.text, "null");
    Stream s = stream(channel);
    EXPECT_TRUE(s.ended);
    EXPECT_FALSE(s.messages.empty());
    // Without this return, back() and the loop bound size() - 1 would be evaluated on an empty
    // list.
    if (s.messages.empty()) return {};
    // The last byte of each message says what it is: 0 after a piece of the body, and a lone 1 for
    // the end. "Hello" arrives as Hello plus 0, then 1.
    EXPECT_EQ(s.messages.back(), Bytes{1});
    std::string body;
    for (std::size_t i = 0; i + 1 < s.messages.size(); ++i) {
      const Bytes& piece = s.messages[i];
      // A piece carries at least one body byte besides its marker, so an empty body sends just the
      // final 1.
      EXPECT_GE(piece.size(), 2u) << "piece " << i;
      EXPECT_EQ(piece.back(), 0) << "piece " << i;
      body.append(piece.begin(), piece.end() - 1);
    }
    return body;
  }

  // Returns the server's copy of the request, which echoed() then searches; the whole sequence of
  // three calls has to succeed.
  std::string echo(const Json& client_config) {
    auto head = send(client_config);
    EXPECT_TRUE(head.ok) << head.value.dump();
    return read_body(head.value["rid"]);
  }

  ScopedNoProxies no_proxies_;
  TempDir home_;
  // Takes its value from home_, so it has to be declared after it.
  ScopedEnv home_env_{"HOME", home_.path()};
  std::shared_ptr<http_plugin::HttpState> state_;
  // Counted up before use, so read_body starts at 101 and stays clear of the small channel numbers
  // written out in the tests.
  CallbackId channels_ = 100;  // each body read has a channel of its own
};

TEST_F(HttpPlugin, FetchRefusesBadArgumentsWithTheirTexts) {
  const std::string url = server().url("/echo");
  struct Case {
    Json args;
    std::string text;
  };
  // Texts are compared whole because the page receives them as they are. Nested argument errors
  // name the innermost member first, `all` before `proxy`. The danger object is refused even with
  // both settings false, so its presence is enough.
  const Case cases[] = {
      {Json::object(),
       "invalid args `clientConfig` for command `fetch`: command fetch missing "
       "required key clientConfig"},
      {{{"clientConfig", config(url, {{"method", "GE T"}})}}, "invalid HTTP method"},
      {{{"clientConfig", config(url, {{"method", ""}})}}, "invalid HTTP method"},
      {{{"clientConfig", config(url, {{"headers", pairs({{"bad name", "1"}})}})}},
       "invalid HTTP header name"},
      {{{"clientConfig", config(url, {{"headers", pairs({{"x", "a\nb"}})}})}},
       "failed to parse header value"},
      {{{"clientConfig", config(url, {{"headers", pairs({{"x", "a\x7f"}})}})}},
       "failed to parse header value"},
      {{{"clientConfig", config("ftp://127.0.0.1/x")}}, "scheme ftp not supported"},
      {{{"clientConfig", config("ws://127.0.0.1/x")}}, "scheme ws not supported"},
      {{{"clientConfig", config("file:///etc/passwd")}}, "scheme file not supported"},
      {{{"clientConfig", config("data:text/plain;base64,S")}},
       "failed to decode data url into bytes"},
      {{{"clientConfig", config("data:text/plain")}}, "failed to process data url"},
      {{{"clientConfig", config(url, {{"proxy", {{"all", 5}}}})}},
       "invalid args `clientConfig` for command `fetch`: the value matches none of the accepted "
       "forms: a proxy URL string, or an object with `url`, an optional `basicAuth` {username, "
       "password} and an optional `noProxy` string (in `all`) (in `proxy`)"},
      {{{"clientConfig", config(url, {{"proxy", {{"all", "::not a url"}}}})}}, "builder error"},
      {{{"clientConfig", config("/relative")}},
       "invalid args `clientConfig` for command `fetch`: relative URL without a base (in `url`)"},
      {{{"clientConfig",
         config(url,
                {{"danger", {{"acceptInvalidCerts", false}, {"acceptInvalidHostnames", false}}}})}},
       "dangerous settings used but are not enabled"},
  };
  for (const auto& c : cases) {
    auto r = call("fetch", c.args);
    EXPECT_FALSE(r.ok) << c.args.dump();
    EXPECT_EQ(r.value, Json(c.text)) << c.args.dump();
  }
  // Header checks come before the scheme, the scheme before danger.
  auto r =
      call("fetch", {{"clientConfig", config("ftp://x/", {{"headers", pairs({{"a b", "1"}})}})}});
  EXPECT_EQ(r.value, Json("invalid HTTP header name"));
  // This URL has both a scheme that is not supported and a danger object, so the text shows which
  // check runs first.
  r = call("fetch", {{"clientConfig", config("ftp://x/", {{"danger", Json::object()}})}});
  EXPECT_EQ(r.value, Json("scheme ftp not supported"));
  // A tab and bytes above 127 are allowed in a value.
  r = call("fetch", {{"clientConfig", config(url, {{"headers", pairs({{"x", "a\tb\xc3\xa9"}})}})}});
  EXPECT_TRUE(r.ok) << r.value.dump();
}

TEST_F(HttpPlugin, ProgramScopeAdmitsEveryHttpAndHttpsUrlOnAnyPort) {
  // None of these is sent: a returned number already shows that the scope let the URL through, and
  // no outside host is contacted.
  for (const char* url : {"http://example.com:8080/a", "https://127.0.0.1:9/x?y#z",
                          "http://[::1]:21699/", "https://user:pw@host.test/", "HTTP://X.TEST"}) {
    auto r = call("fetch", {{"clientConfig", config(url)}});
    EXPECT_TRUE(r.ok && r.value.is_number_unsigned()) << url << " " << r.value.dump();
  }
}

TEST_F(HttpPlugin, HeadersTheServerSees) {
  // Of these headers only X-Trace passes unchanged. Origin is replaced by that of the calling page
  // and Host by the address being contacted, while the other three are dropped.
  const std::string seen =
      echo(config(server().url("/echo"), {{"headers", pairs({{"Cookie", "a=b"},
                                                             {"Origin", "https://evil.test"},
                                                             {"X-Trace", "1"},
                                                             {"Sec-Fetch-Mode", "cors"},
                                                             {"Proxy-Authorization", "x"},
                                                             {"Host", "evil.test"}})}}));
  EXPECT_EQ(echoed(seen, "x-trace"), std::vector<std::string>{"1"});
  EXPECT_EQ(echoed(seen, "origin"), std::vector<std::string>{"https://localhost:21600"});
  EXPECT_EQ(echoed(seen, "cookie"), std::vector<std::string>{});
  EXPECT_EQ(echoed(seen, "sec-fetch-mode"), std::vector<std::string>{});
  EXPECT_EQ(echoed(seen, "proxy-authorization"), std::vector<std::string>{});
  EXPECT_EQ(echoed(seen, "host"),
            std::vector<std::string>{"127.0.0.1:" + std::to_string(server().port())});
  EXPECT_EQ(echoed(seen, "user-agent"), std::vector<std::string>{"orvel-plugin-http/2.5.0"});
  EXPECT_EQ(echoed(seen, "accept"), std::vector<std::string>{"*/*"});
  // No encoding is offered by default.
  EXPECT_EQ(echoed(seen, "accept-encoding"), std::vector<std::string>{});

  const std::string own =
      echo(config(server().url("/echo"),
                  {{"headers", pairs({{"User-Agent", "mine/1"}, {"Range", "bytes=0-1"}})}}));
  EXPECT_EQ(echoed(own, "user-agent"), std::vector<std::string>{"mine/1"});
  // A Range request asks for identity, since a byte range of a compressed body could not be
  // decoded by itself.
  EXPECT_EQ(echoed(own, "accept-encoding"), std::vector<std::string>{"identity"});
  EXPECT_EQ(echoed(own, "range"), std::vector<std::string>{"bytes=0-1"});
}

TEST_F(HttpPlugin, ContentLengthOfBodilessPostAndPut) {
  struct Case {
    const char* method;
    std::optional<Bytes> data;
    std::vector<std::string> length;
  };
  // POST and PUT without data announce a length of 0, while GET and DELETE without data send no
  // Content-Length at all.
  const Case cases[] = {{"POST", std::nullopt, {"0"}},
                        {"PUT", std::nullopt, {"0"}},
                        {"GET", std::nullopt, {}},
                        {"DELETE", std::nullopt, {}},
                        {"POST", Bytes{1, 2, 3}, {"3"}}};
  for (const auto& c : cases) {
    Json extra = {{"method", c.method}};
    if (c.data) extra["data"] = *c.data;
    const std::string seen = echo(config(server().url("/echo"), extra));
    EXPECT_TRUE(seen.starts_with(std::string(c.method) + " /echo ")) << seen;
    EXPECT_EQ(echoed(seen, "content-length"), c.length) << c.method;
    if (c.data) {
      // The three bytes follow the blank line directly, so the body arrived unchanged and nothing
      // came after it.
      EXPECT_TRUE(seen.ends_with("\n\n\x01\x02\x03")) << seen;
    }
  }
}

TEST_F(HttpPlugin, OriginOfTheCallingPage) {
  struct Case {
    std::string page;
    std::vector<std::string> origin;
  };
  // A scheme's default port is left out, so https on 443 has no port in its origin while 8080
  // stays. The orvel: and data: pages have no origin that can be written, which gives the text
  // null.
  const Case cases[] = {
      {"https://localhost:21600/tool/index.html", {"https://localhost:21600"}},
      {"https://localhost:443/tool/", {"https://localhost"}},
      {"http://127.0.0.1:8080/x?y", {"http://127.0.0.1:8080"}},
      {"orvel://localhost/index.html", {"null"}},
      {"data:text/html,hi", {"null"}},
  };
  for (const auto& c : cases) {
    // The origin follows the page at the time of the call, so the same plugin is used while the
    // view moves from page to page.
    platform_.navigate(view_, c.page);
    platform_.run_pending();
    EXPECT_EQ(echoed(echo(config(server().url("/echo"))), "origin"), c.origin) << c.page;
  }
}

TEST_F(HttpPlugin, NoOriginWhenThePageAddressCannotBeRead) {
  // A web view that has loaded nothing has no address.
  platform::WebViewDesc desc;
  desc.label = "blank";
  // Replaces the view that the fixture's helpers use, so the calls below and the stream search
  // both concern the blank one. Here no Origin header is sent at all, unlike the null of the test
  // above.
  view_ = platform_.create_webview(window_, desc).value();
  shell_->add_webview({view_, "blank", "main", window_});
  // Calls come from "main" for the access check; the handle table is the blank view's own.
  EXPECT_EQ(echoed(echo(config(server().url("/echo"))), "origin"), std::vector<std::string>{});
}

TEST_F(HttpPlugin, ResponseHeadInItsOrderAndTheBodyStream) {
  auto head = send(config(server().url("/bytes/3")));
  ASSERT_TRUE(head.ok) << head.value.dump();
  const Json rid = head.value["rid"];
  ASSERT_TRUE(rid.is_number_unsigned());
  // The exact text: members in the order status, statusText, headers, url, rid.
  EXPECT_EQ(head.text,
            "{\"status\":200,\"statusText\":\"OK\",\"headers\":" + head.value["headers"].dump() +
                ",\"url\":\"" + server().url("/bytes/3") + "\",\"rid\":" + rid.dump() + "}");
  bool length = false;
  for (const auto& h : head.value["headers"]) {
    length |= h == Json::array({"content-length", "3"});
    // Header names reach the page in lowercase.
    EXPECT_EQ(h[0].get<std::string>(), orvel::ascii_lowercase(h[0].get<std::string>()));
  }
  EXPECT_TRUE(length) << head.text;
  // The length is given because the first byte is zero, which would end a plain C string at once.
  EXPECT_EQ(read_body(rid), std::string("\0\1\2", 3));

  // Consumed: a second read names the response's own handle.
  auto again = call("fetch_read_body", {{"rid", rid}, {"streamChannel", "__CHANNEL__:1"}});
  EXPECT_EQ(again.value, Json("The resource id " + rid.dump() + " is invalid."));

  // A large body arrives whole, in pieces as the connection gives them.
  auto big = send(config(server().url("/bytes/300000")));
  ASSERT_TRUE(big.ok);
  const std::string body = read_body(big.value["rid"]);
  ASSERT_EQ(body.size(), 300000u);
  for (std::size_t i = 0; i < body.size(); ++i) {
    // The server's bytes repeat every 251 positions, a prime, so a lost or repeated block shifts
    // the pattern. Losing 4096 bytes would move it by 80, as 4096 = 16 * 251 + 80.
    ASSERT_EQ(static_cast<unsigned char>(body[i]), i % 251) << i;
  }

  auto missing = send(config(server().url("/status/404")));
  EXPECT_EQ(missing.value["status"], 404);
  EXPECT_EQ(missing.value["statusText"], "Not Found");
  // A status without a registered reason phrase gives an empty text and not an error.
  auto odd = send(config(server().url("/status/599")));
  EXPECT_EQ(odd.value["statusText"], "");
}

TEST_F(HttpPlugin, GroupedResponseHeadersAndRedirects) {
  // The server sends two separate Set-Cookie headers, and they must stay separate since they
  // cannot be joined with a comma.
  auto head = send(config(server().url("/cookies?c=a=1&c=b=2")));
  ASSERT_TRUE(head.ok);
  std::vector<std::string> names;
  for (const auto& h : head.value["headers"]) names.push_back(h[0]);
  auto first = std::find(names.begin(), names.end(), "set-cookie");
  ASSERT_NE(first, names.end());
  EXPECT_EQ(first[1], "set-cookie");  // repeated names stay together
  // Values keep the order in which the server sent them.
  EXPECT_EQ(head.value["headers"][first - names.begin()][1], "a=1");
  EXPECT_EQ(head.value["headers"][first - names.begin() + 1][1], "b=2");

  const std::string to = server().url("/redirect/0");
  // With a limit of 0 the redirect itself is the answer: status 302, the URL first asked for and
  // the Location header as sent. Compare the limit of 2 below, where going over it is an error.
  auto held = send(config(server().url("/redirect/2"), {{"maxRedirections", 0}}));
  EXPECT_EQ(held.value["status"], 302);
  EXPECT_EQ(held.value["statusText"], "Found");
  EXPECT_EQ(held.value["url"], server().url("/redirect/2"));
  bool location = false;
  for (const auto& h : held.value["headers"])
    location |= h == Json::array({"location", "/redirect/1"});
  EXPECT_TRUE(location) << held.text;

  auto followed = send(config(server().url("/redirect/2")));
  EXPECT_EQ(followed.value["status"], 200);
  EXPECT_EQ(followed.value["url"], to);

  // The two allowed redirects lead from 3 to 2 and from 2 to 1. The answer of /redirect/1 would be
  // the third, so the error names that URL.
  auto limited = send(config(server().url("/redirect/3"), {{"maxRedirections", 2}}));
  EXPECT_FALSE(limited.ok);
  EXPECT_EQ(limited.value,
            Json("error following redirect for url (" + server().url("/redirect/1") + ")"));
}

TEST_F(HttpPlugin, DataUrlAnsweredWithoutTheNetwork) {
  auto head = send(config("data:text/plain;base64,SGVsbG8="));
  ASSERT_TRUE(head.ok) << head.value.dump();
  EXPECT_EQ(head.text,
            "{\"status\":200,\"statusText\":\"OK\",\"headers\":[[\"content-type\","
            "\"text/plain\"]],\"url\":\"http://data-url.invalid/\",\"rid\":" +
                head.value["rid"].dump() + "}");
  // Called directly and not through read_body, so that the raw framing can be compared.
  auto r =
      call("fetch_read_body", {{"rid", head.value["rid"]}, {"streamChannel", "__CHANNEL__:7"}});
  ASSERT_TRUE(r.ok);
  Stream s = stream(7);
  EXPECT_EQ(s.messages, (std::vector<Bytes>{{'H', 'e', 'l', 'l', 'o', 0}, {1}}));

  auto empty = send(config("data:,"));
  ASSERT_TRUE(empty.ok);
  EXPECT_EQ(empty.value["headers"],
            Json::array({Json::array({"content-type", "text/plain;charset=US-ASCII"})}));
  // An empty body still ends its stream properly; read_body would fail on a piece that held
  // nothing but its marker.
  EXPECT_EQ(read_body(empty.value["rid"]), "");
}

TEST_F(HttpPlugin, ResponseHeaderThatIsNotUtf8FailsTheSend) {
  // fetch itself accepts the request, and the error comes with the head because the header list
  // has to be valid text for the page.
  auto r = send(config(server().url("/bad-header")));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.value, Json("invalid utf-8 sequence of 1 bytes from index 1"));
}

// A Content-Length that cannot be read refuses the response at its head; a body that ends
// before its length (closed or reset) fails the body read: a short body never passes as whole.
TEST_F(HttpPlugin, UnreadableLengthOrShortBodyNeverPasses) {
  // The lengths are 2^64 - 1, a number too long for 64 bits, digits followed by letters, and two
  // values that disagree. In each case fetch_send fails, so the page gets no response handle.
  for (const char* query : {"cl=18446744073709551615&send=100", "cl=123456789012345678901&send=100",
                            "cl=100abc&send=100", "cl=100&cl=60&send=60"}) {
    const std::string url = server().url(std::string("/length?") + query);
    auto r = send(config(url));
    EXPECT_FALSE(r.ok) << query;
    EXPECT_EQ(r.value, Json("error sending request for url (" + url + ")")) << query;
  }
  // These lengths are readable, so the head passes. The shortfall, 60 of 100 bytes or a reset
  // after 60000, shows only while the body is read.
  for (const char* query : {"cl=100&send=60", "cl=100000&send=60000&reset=1"}) {
    auto head = send(config(server().url(std::string("/length?") + query)));
    ASSERT_TRUE(head.ok) << query << " " << head.value.dump();
    // read_body is not used here because it expects success.
    auto r =
        call("fetch_read_body", {{"rid", head.value["rid"]},
                                 {"streamChannel", "__CHANNEL__:" + std::to_string(++channels_)}});
    EXPECT_FALSE(r.ok) << query << " " << r.text;
    EXPECT_EQ(r.value, Json("error decoding response body")) << query;
  }
}

TEST_F(HttpPlugin, NetworkFailuresCarryTheClientText) {
  auto r = send(config("http://127.0.0.1:9/"));
  // The text names the URL and leaves out the cause of the failure.
  EXPECT_EQ(r.value, Json("error sending request for url (http://127.0.0.1:9/)"));
}

TEST_F(HttpPlugin, HandlesAreUsedOnce) {
  auto rid = call("fetch", {{"clientConfig", config(server().url("/bytes/3"))}});
  ASSERT_TRUE(rid.ok);
  auto head = call("fetch_send", {{"rid", rid.value}});
  ASSERT_TRUE(head.ok);
  // The second send fails on the request's hidden receiving end, not on the request itself.
  auto again = call("fetch_send", {{"rid", rid.value}});
  ASSERT_FALSE(again.ok);
  std::smatch m;
  const std::string text = again.value.get<std::string>();
  ASSERT_TRUE(std::regex_match(text, m, std::regex(R"(The resource id (\d+) is invalid\.)")))
      << text;
  EXPECT_NE(m[1].str(), rid.value.dump());
  // The request's own handle stays; a response handle is not a request.
  EXPECT_EQ(call("fetch_send", {{"rid", head.value["rid"]}}).value,
            Json("The resource id " + head.value["rid"].dump() + " is invalid."));
  EXPECT_EQ(call("fetch_cancel", {{"rid", head.value["rid"]}}).value,
            Json("The resource id " + head.value["rid"].dump() + " is invalid."));
  EXPECT_EQ(call("fetch_read_body", {{"rid", rid.value}, {"streamChannel", "__CHANNEL__:1"}}).value,
            Json("The resource id " + rid.value.dump() + " is invalid."));
  // Cancelling after the head has arrived abandons the response: its body read ends at once
  // (it is the only way to stop a read that waits on a stalled server).
  EXPECT_TRUE(call("fetch_cancel", {{"rid", rid.value}}).ok);
  EXPECT_EQ(
      call("fetch_read_body", {{"rid", head.value["rid"]}, {"streamChannel", "__CHANNEL__:3"}})
          .value,
      Json("Request canceled"));
  // An unused number, a negative number and a string: the first fails on lookup, the others are
  // not valid handles at all.
  for (Json bad : {Json(987654), Json(-1), Json("1")}) {
    EXPECT_FALSE(call("fetch_send", {{"rid", bad}}).ok) << bad.dump();
  }
  EXPECT_EQ(call("fetch_send", {{"rid", 987654}}).value,
            Json("The resource id 987654 is invalid."));
}

TEST_F(HttpPlugin, CancelBeforeAndDuringSend) {
  auto rid = call("fetch", {{"clientConfig", config(server().url("/bytes/3"))}});
  ASSERT_TRUE(rid.ok);
  // The first cancel answers null. The second fails because the cancelling end was used up, and
  // its error names a hidden handle whose number the page does not know, hence the \d+.
  EXPECT_EQ(call("fetch_cancel", {{"rid", rid.value}}).text, "null");
  auto twice = call("fetch_cancel", {{"rid", rid.value}});
  EXPECT_FALSE(twice.ok);
  EXPECT_TRUE(std::regex_match(twice.value.get<std::string>(),
                               std::regex(R"(The resource id \d+ is invalid\.)")));
  // A cancel that came before the send is remembered, so the send ends at once in place of
  // contacting the server.
  EXPECT_EQ(call("fetch_send", {{"rid", rid.value}}).value, Json("Request canceled"));
  // A cancelled send closes the request's handle.
  EXPECT_EQ(call("fetch_cancel", {{"rid", rid.value}}).value,
            Json("The resource id " + rid.value.dump() + " is invalid."));

  auto slow = call("fetch", {{"clientConfig", config(server().url("/stall-head"))}});
  ASSERT_TRUE(slow.ok);
  // start() does not wait for an answer, unlike call(), which would block here because the server
  // holds back the head.
  start("fetch_send", {{"rid", slow.value}});
  // The next call replaces pending_, so this one is kept aside and put back before waiting for its
  // answer.
  auto sending = pending_;
  // The condition is never true, so this runs the main loop for the full 200 ms and gives a wrong
  // early answer time to show up.
  pump_until([] { return false; }, std::chrono::milliseconds(200));
  {
    // The answer may be set on another thread, so it is read under its lock.
    std::lock_guard guard(sending->lock);
    EXPECT_FALSE(sending->answer.has_value());
  }
  EXPECT_TRUE(call("fetch_cancel", {{"rid", slow.value}}).ok);
  pending_ = sending;
  auto answered = answer();
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->value, Json("Request canceled"));
}

TEST_F(HttpPlugin, StalledBodyReadBlocksNothingAndEndsWhenCancelled) {
  // The server sends the head of a 404 and then leaves the body unfinished, so the read below has
  // no end of its own.
  auto rid = call("fetch", {{"clientConfig", config(server().url("/hold404"))}});
  ASSERT_TRUE(rid.ok);
  auto head = call("fetch_send", {{"rid", rid.value}});
  ASSERT_TRUE(head.ok);
  EXPECT_EQ(head.value["status"], 404);
  start("fetch_read_body", {{"rid", head.value["rid"]}, {"streamChannel", "__CHANNEL__:7"}});
  auto reading = pending_;
  pump_until([] { return false; }, std::chrono::milliseconds(200));
  // Another request completes meanwhile, and the main loop keeps turning.
  auto other = send(config(server().url("/bytes/5")));
  ASSERT_TRUE(other.ok);
  EXPECT_EQ(read_body(other.value["rid"]).size(), 5u);
  {
    std::lock_guard guard(reading->lock);
    EXPECT_FALSE(reading->answer.has_value());
  }
  // Cancelling uses the request's handle and not that of the response being read.
  EXPECT_TRUE(call("fetch_cancel", {{"rid", rid.value}}).ok);
  pending_ = reading;
  auto answered = answer();
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->value, Json("Request canceled"));
}

// While the pages have more than 4 MiB of channel data untaken, a body read holds its next piece
// back; it goes on once they have taken it, and a cancel meanwhile ends the read.
TEST_F(HttpPlugin, BodyReadHoldsBackWhileThePagesLeaveTooMuchUntaken) {
  // 5 MiB, that is 5242880 bytes, lies above the limit of 4194304. Reserving it has the effect of
  // pages that have not collected their data.
  const std::size_t untaken = std::size_t{5} << 20;
  ASSERT_TRUE(pending_channel_data().reserve(untaken));
  auto sent_to = [&](CallbackId channel) {
    const std::string head = "runCallback(" + std::to_string(channel) + ", {";
    // Looks for any message on the channel, the end message included, so false means that nothing
    // at all was sent.
    for (const auto& script : platform_.webview(view_)->evaluated) {
      if (script.find(head) != std::string::npos) return true;
    }
    return false;
  };

  auto held = send(config(server().url("/bytes/1000")));
  ASSERT_TRUE(held.ok);
  // Two reads are held back together: one goes on when room returns, and the other is cancelled
  // while it waits.
  start("fetch_read_body", {{"rid", held.value["rid"]}, {"streamChannel", "__CHANNEL__:41"}});
  auto reading = pending_;
  // Uses the separate steps and not send(), because the request's handle is needed later for the
  // cancel.
  auto cancelled_rid = call("fetch", {{"clientConfig", config(server().url("/bytes/1000"))}});
  auto cancelled = call("fetch_send", {{"rid", cancelled_rid.value}});
  ASSERT_TRUE(cancelled.ok);
  start("fetch_read_body", {{"rid", cancelled.value["rid"]}, {"streamChannel", "__CHANNEL__:42"}});
  auto cancelled_read = pending_;
  pump_until([] { return false; }, std::chrono::milliseconds(200));
  for (const auto& r : {reading, cancelled_read}) {
    std::lock_guard guard(r->lock);
    EXPECT_FALSE(r->answer.has_value());
  }
  EXPECT_FALSE(sent_to(41));
  EXPECT_FALSE(sent_to(42));

  // The reservation is still in place, so the cancel has to wake a read that is waiting for room
  // and not for the network.
  EXPECT_TRUE(call("fetch_cancel", {{"rid", cancelled_rid.value}}).ok);
  pending_ = cancelled_read;
  auto ended = answer();
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->value, Json("Request canceled"));

  // Gives back the exact amount reserved. It has to come before the wait below, since the first
  // read cannot finish without the room.
  pending_channel_data().release(untaken);
  pending_ = reading;
  auto done = answer();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->text, "null");
  Stream s = stream(41);
  ASSERT_GE(s.messages.size(), 2u);
  EXPECT_EQ(s.messages.back(), Bytes{1});
  std::string body;
  for (std::size_t i = 0; i + 1 < s.messages.size(); ++i) {
    ASSERT_EQ(s.messages[i].back(), 0);
    body.append(s.messages[i].begin(), s.messages[i].end() - 1);
  }
  // Holding back must neither drop nor repeat bytes: the full 1000 arrive with the pattern
  // unbroken.
  ASSERT_EQ(body.size(), 1000u);
  for (std::size_t i = 0; i < body.size(); ++i)
    ASSERT_EQ(static_cast<unsigned char>(body[i]), i % 251);
  // The cancelled read sent nothing but the channel's end.
  EXPECT_TRUE(stream(42).messages.empty());
}

TEST_F(HttpPlugin, CookiesStoredSentBackAndSavedWhenTheyExpire) {
  // The cookies are percent-encoded so that their own signs do not split the query: the second
  // reads p=persist; Max-Age=3600.
  auto set = send(config(server().url("/cookies?c=s%3Dsession&c=p%3Dpersist%3B%20Max-Age%3D3600")));
  ASSERT_TRUE(set.ok) << set.value.dump();
  EXPECT_EQ(echoed(echo(config(server().url("/echo"))), "cookie"),
            std::vector<std::string>{"s=session; p=persist"});
  // Stored on a redirect hop and sent on the next one.
  const std::string hop = server().url("/set-cookie?c=r%3Dhop&to=" + server().url("/echo"));
  EXPECT_EQ(echoed(echo(config(hop)), "cookie"),
            std::vector<std::string>{"s=session; p=persist; r=hop"});
  // A malformed Set-Cookie is ignored.
  ASSERT_TRUE(send(config(server().url("/cookies?c=novalue&c=%3Dnoname&c=%3B%3B"))).ok);
  EXPECT_EQ(echoed(echo(config(server().url("/echo"))), "cookie"),
            std::vector<std::string>{"s=session; p=persist; r=hop"});

  // Only the cookie with an expiry reaches the file.
  ASSERT_TRUE(state_->saver->wait_idle(5000));
  const Json file = Json::parse(read_file(cookie_file()));
  ASSERT_TRUE(file.is_array());
  ASSERT_EQ(file.size(), 1u) << file.dump();
  EXPECT_EQ(file[0]["raw_cookie"], "p=persist; Max-Age=3600") << file.dump();
  EXPECT_EQ(file[0]["domain"], Json({{"HostOnly", "127.0.0.1"}}));
  // The request path /cookies has / as its default path, and false records that no Path attribute
  // was given.
  EXPECT_EQ(file[0]["path"], Json::array({"/", false}));
  EXPECT_TRUE(file[0]["expires"].contains("AtUtc"));
  struct stat st {};
  ASSERT_EQ(stat(cookie_file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A new start of the plugin over the same folder has the saved cookie only.
  start_plugin();
  EXPECT_EQ(echoed(echo(config(server().url("/echo"))), "cookie"),
            std::vector<std::string>{"p=persist"});
  // Data URLs neither send nor store cookies: nothing changes the file.
  const std::string before = read_file(cookie_file());
  ASSERT_TRUE(send(config("data:,x")).ok);
  EXPECT_EQ(read_file(cookie_file()), before);
}

// HTTP/2 for real: nghttpd answers nothing but h2 over TLS. The plugin trusts the test's own
// certificate here in place of the built-in roots.
TEST_F(HttpPlugin, FetchSpeaksHttp2ToAnH2OnlyServer) {
  if (!have_nghttpd()) GTEST_SKIP() << "nghttpd (nghttp2-server) is missing";
  TempDir root;
  std::string data(200000, '\0');
  // A pattern of period 253 over 200000 bytes makes lost or reordered pieces visible in the
  // comparison.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 253);
  std::ofstream(root.file("file.bin"), std::ios::binary) << data;
  const auto tls = make_test_certificate();
  H2Server h2(root.path(), tls);
  ASSERT_TRUE(h2.up());
  // Set on a plugin that is already running and cleared again further down, so it has to take
  // effect for the next request without a restart.
  state_->trust_override_pem = read_file(tls.cert);

  auto head = send(config(h2.url("/file.bin")));
  ASSERT_TRUE(head.ok) << head.value.dump();
  EXPECT_EQ(head.value["status"], 200);
  EXPECT_EQ(head.value["url"], h2.url("/file.bin"));
  bool from_nghttpd = false;
  for (const auto& h : head.value["headers"]) {
    // The server header shows that the answer came from nghttpd itself; since it speaks h2 alone
    // here, the request went over HTTP/2.
    from_nghttpd |= h[0] == "server" && h[1].get<std::string>().starts_with("nghttpd");
  }
  EXPECT_TRUE(from_nghttpd) << head.text;
  EXPECT_EQ(read_body(head.value["rid"]), data);

  // Without the test's certificate the same server is refused.
  state_->trust_override_pem.reset();
  // Trust is decided anew for this request, even though an earlier one to the same server
  // succeeded. The page gets the general sending error, with no detail about the certificate.
  auto refused = send(config(h2.url("/file.bin")));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, Json("error sending request for url (" + h2.url("/file.bin") + ")"));
}

// Leaves the start to the test, so that a cookie file can be in place before the plugin reads it.
class HttpPluginFile : public HttpPlugin {
 protected:
  void SetUp() override {}  // each test writes the file first
  void write_cookie_file(const std::string& text) {
    // The plugin has not run yet, so the folders may not exist, and an ofstream does not create
    // them.
    std::filesystem::create_directories(home_.path() + "/Library/Caches");
    std::ofstream(cookie_file(), std::ios::binary) << text;
  }
};

TEST_F(HttpPluginFile, DamagedOrEmptyFileGivesAnEmptyStoreAndStaysAsItIs) {
  // Covers an empty file, text that is no JSON, an entry with a wrong type, an object in place of
  // the array, and bytes that are not UTF-8. In each case the start has to succeed and requests
  // have to work without cookies.
  for (const std::string& text :
       {std::string(""), std::string("not json"), std::string("[{\"raw_cookie\":1}]"),
        std::string("{}"), std::string("\xff\xfe[")}) {
    write_cookie_file(text);
    start_plugin();
    EXPECT_EQ(echoed(echo(config(server().url("/echo"))), "cookie"), std::vector<std::string>{})
        << text;
    // The echo stores no cookie, so nothing is saved and the damaged text stays on disk unchanged.
    EXPECT_EQ(read_file(cookie_file()), text);
  }
}

TEST_F(HttpPluginFile, StartCreatesTheFolderAndAPrivateEmptyFile) {
  start_plugin();
  // A new file is empty and not "[]"; the next start must accept that as an empty store.
  EXPECT_EQ(read_file(cookie_file()), "");
  struct stat st {};
  ASSERT_EQ(stat(cookie_file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(HttpPluginFile, StartFailsWhenTheCacheFolderCannotBeMade) {
  start_plugin();  // a working shell first, for the context
  // A home whose "Library" is a file: no folder can be made under it.
  TempDir other;
  std::ofstream(other.file("Library")) << "x";
  // Set after the first start, so it affects only the plugin made below.
  ScopedEnv home("HOME", other.path());
  auto plugin = http_plugin::make_http_plugin(std::make_shared<http_plugin::HttpState>());
  // Called directly, because the test needs the result of the start itself and uses the running
  // shell just as its argument.
  auto started = plugin->initialize(*shell_);
  EXPECT_FALSE(started);
}

}  // namespace
}  // namespace orvel::test
