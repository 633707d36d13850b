// Runs the URL Standard's conformance data (web-platform-tests) against Url:
// every parsing case of urltestdata.json and every setter case of
// setters_tests.json.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "shell/support/url/url.h"

namespace orvel {
namespace {

using nlohmann::json;

json load(const std::string& name) {
  std::ifstream in(std::string(ORVEL_URL_TESTDATA_DIR) + "/" + name);
  EXPECT_TRUE(in.good()) << "cannot open " << name;
  return json::parse(in);
}

std::string getter(const Url& u, const std::string& name) {
  if (name == "href") return std::string(u.href());
  if (name == "origin") return u.origin();
  if (name == "protocol") return std::string(u.protocol());
  if (name == "username") return std::string(u.username());
  if (name == "password") return std::string(u.password());
  if (name == "host") return std::string(u.host());
  if (name == "hostname") return std::string(u.hostname());
  if (name == "port") return std::string(u.port());
  if (name == "pathname") return std::string(u.pathname());
  if (name == "search") return std::string(u.search());
  if (name == "hash") return std::string(u.hash());
  ADD_FAILURE() << "unknown getter " << name;
  return {};
}

bool apply_setter(Url& u, const std::string& setter, const std::string& value) {
  if (setter == "protocol") return u.set_protocol(value);
  if (setter == "username") return u.set_username(value);
  if (setter == "password") return u.set_password(value);
  if (setter == "host") return u.set_host(value);
  if (setter == "hostname") return u.set_hostname(value);
  if (setter == "port") return u.set_port(value);
  if (setter == "pathname") return u.set_pathname(value);
  if (setter == "search") return u.set_search(value);
  if (setter == "hash") return u.set_hash(value);
  if (setter == "href") return u.set_href(value).has_value();
  ADD_FAILURE() << "unknown setter " << setter;
  return false;
}

constexpr const char* kGetters[] = {"href",     "origin", "protocol", "username",
                                    "password", "host",   "hostname", "port",
                                    "pathname", "search", "hash"};

TEST(UrlConformance, ParsingCases) {
  const json data = load("urltestdata.json");
  int passed = 0, failed = 0;
  for (const json& t : data) {
    if (!t.is_object()) continue;  // comment line
    const std::string input = t.at("input").get<std::string>();
    std::string why;  // empty when the case passes
    Expected<Url, UrlError> parsed = unexpected(UrlError::RelativeUrlWithoutBase);
    if (t.contains("base") && !t.at("base").is_null()) {
      auto base = Url::parse(t.at("base").get<std::string>());
      if (!base) {
        why = "base does not parse";
      } else {
        parsed = Url::parse(input, &*base);
      }
    } else {
      parsed = Url::parse(input);
    }
    const bool want_failure = t.value("failure", false);
    if (!why.empty()) {
    } else if (want_failure) {
      if (parsed) why = "parsed as " + std::string(parsed->href()) + ", expected failure";
    } else if (!parsed) {
      why = "failed with " + std::string(to_string(parsed.error()));
    } else {
      for (const char* g : kGetters) {
        if (!t.contains(g)) continue;
        const std::string want = t.at(g).get<std::string>();
        const std::string got = getter(*parsed, g);
        if (got != want) why += std::string(g) + ": got \"" + got + "\" want \"" + want + "\"; ";
      }
    }
    if (why.empty()) {
      ++passed;
    } else {
      ++failed;
      ADD_FAILURE() << "input " << json(input).dump() << " base " << t.value("base", json()).dump()
                    << ": " << why;
    }
  }
  std::cout << "urltestdata.json: " << passed << " passed, " << failed << " failed\n";
  EXPECT_EQ(passed + failed, 687);
}

TEST(UrlConformance, SetterCases) {
  const json data = load("setters_tests.json");
  int passed = 0, failed = 0;
  for (const auto& [setter, cases] : data.items()) {
    if (setter == "comment") continue;
    for (const json& t : cases) {
      auto url = Url::parse(t.at("href").get<std::string>());
      ASSERT_TRUE(url) << t.at("href");
      const std::string value = t.at("new_value").get<std::string>();
      apply_setter(*url, setter, value);
      std::string why;
      for (const auto& [g, want] : t.at("expected").items()) {
        const std::string got = getter(*url, g);
        if (got != want.get<std::string>()) {
          why += g + ": got \"" + got + "\" want " + want.dump() + "; ";
        }
      }
      if (why.empty()) {
        ++passed;
      } else {
        ++failed;
        ADD_FAILURE() << setter << " = " << json(value).dump() << " on " << t.at("href") << ": "
                      << why;
      }
    }
  }
  std::cout << "setters_tests.json: " << passed << " passed, " << failed << " failed\n";
  EXPECT_EQ(passed + failed, 198);
}

}  // namespace
}  // namespace orvel
