#include "shell/support/http/proxy.h"

#include <gtest/gtest.h>

#include <map>

namespace orvel::http {
namespace {

TEST(NoProxy, MatchesNamesSuffixesAddressesAndNetworks) {
  NoProxy np = NoProxy::parse(
      " example.com , .internal.test,10.0.0.0/8, 192.168.1.7,::1, fd00::/8 ,, Upper.Case ");
  struct Case {
    const char* host;
    bool bypass;
  } cases[] = {
      {"example.com", true},
      {"www.example.com", true},
      {"a.b.example.com", true},
      {"badexample.com", false},
      {"example.com.evil", false},
      {"internal.test", true},
      {"x.internal.test", true},
      {"xinternal.test", false},
      {"10.1.2.3", true},
      {"11.0.0.1", false},
      {"192.168.1.7", true},
      {"192.168.1.8", false},
      {"::1", true},
      {"[::1]", true},
      {"fd12::5", true},
      {"[fe80::1]", false},
      {"upper.case", true},
      {"other.org", false},
  };
  for (const auto& c : cases) EXPECT_EQ(np.matches(c.host), c.bypass) << c.host;
}

TEST(NoProxy, StarMatchesEveryHostAndEmptyMatchesNone) {
  NoProxy star = NoProxy::parse("*");
  EXPECT_TRUE(star.matches("anything.example"));
  EXPECT_TRUE(star.matches("127.0.0.1"));
  EXPECT_TRUE(star.matches("[::1]"));
  NoProxy none = NoProxy::parse(" , ");
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(none.matches("example.com"));
}

TEST(ParseProxy, SchemePortAndCredentials) {
  struct Case {
    const char* text;
    const char* url;
    std::optional<std::string> user, pass;
  } cases[] = {
      {"http://proxy.test:3128", "http://proxy.test:3128", std::nullopt, std::nullopt},
      {"proxy.test:8080", "http://proxy.test:8080", std::nullopt, std::nullopt},
      {"proxy.test", "http://proxy.test:80", std::nullopt, std::nullopt},
      {"https://proxy.test", "https://proxy.test:443", std::nullopt, std::nullopt},
      {"socks5h://proxy.test", "socks5h://proxy.test:1080", std::nullopt, std::nullopt},
      {"http://us%40er:p%3Ass@127.0.0.1:9", "http://127.0.0.1:9", "us@er", "p:ss"},
      {"http://[::1]:9", "http://[::1]:9", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto p = parse_proxy(c.text);
    ASSERT_TRUE(p) << c.text << ": " << p.error();
    EXPECT_EQ(p->url, c.url);
    EXPECT_EQ(p->username, c.user) << c.text;
    EXPECT_EQ(p->password, c.pass) << c.text;
  }
  EXPECT_FALSE(parse_proxy(""));
  EXPECT_FALSE(parse_proxy("ftp://proxy.test"));
}

Target target(const char* scheme, const char* host) {
  return Target{std::string(scheme) + "://" + host + "/", scheme, host, 0};
}

ProxySettings from(std::map<std::string, std::string> env) {
  return ProxySettings::from_environment([env](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
}

std::string chosen(const ProxySettings& s, const char* scheme, const char* host) {
  auto p = s.for_target(target(scheme, host));
  return p ? p->url : "direct";
}

TEST(ProxyEnvironment, PrecedenceBetweenVariables) {
  auto s = from({{"HTTP_PROXY", "http://upper:1"},
                 {"http_proxy", "http://lower:2"},
                 {"https_proxy", "http://secure:3"},
                 {"all_proxy", "http://all:4"}});
  EXPECT_EQ(chosen(s, "http", "example.com"), "http://upper:1");
  EXPECT_EQ(chosen(s, "https", "example.com"), "http://secure:3");
  EXPECT_EQ(chosen(s, "ftp", "example.com"), "direct");

  auto lower_only = from({{"http_proxy", "http://lower:2"}, {"ALL_PROXY", "http://all:4"}});
  EXPECT_EQ(chosen(lower_only, "http", "a.test"), "http://lower:2");
  EXPECT_EQ(chosen(lower_only, "https", "a.test"), "http://all:4");
}

TEST(ProxyEnvironment, RequestMethodSwitchesProxiesOff) {
  auto s =
      from({{"REQUEST_METHOD", "GET"}, {"HTTP_PROXY", "http://p:1"}, {"ALL_PROXY", "http://p:2"}});
  EXPECT_TRUE(s.rules.empty());
  EXPECT_EQ(chosen(s, "http", "example.com"), "direct");
}

TEST(ProxyEnvironment, NoProxyBypassesEveryEnvironmentProxy) {
  auto s = from({{"HTTP_PROXY", "http://p:1"},
                 {"ALL_PROXY", "http://p:2"},
                 {"NO_PROXY", "skip.test"},
                 {"no_proxy", "ignored.test"}});
  EXPECT_EQ(chosen(s, "http", "www.skip.test"), "direct");
  EXPECT_EQ(chosen(s, "https", "skip.test"), "direct");
  EXPECT_EQ(chosen(s, "http", "ignored.test"), "http://p:1");
  auto lower = from({{"ALL_PROXY", "http://p:2"}, {"no_proxy", "only.test"}});
  EXPECT_EQ(chosen(lower, "https", "only.test"), "direct");
}

TEST(ProxyEnvironment, EmptyOrBadValuesCountAsUnset) {
  auto s = from({{"HTTP_PROXY", ""},
                 {"http_proxy", "http://lower:2"},
                 {"HTTPS_PROXY", "ftp://nope"},
                 {"ALL_PROXY", "http://all:4"}});
  EXPECT_EQ(chosen(s, "http", "a.test"), "http://lower:2");
  EXPECT_EQ(chosen(s, "https", "a.test"), "http://all:4");
}

}  // namespace
}  // namespace orvel::http
