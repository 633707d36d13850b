// The IETF http-state working group's cookie tests (tests/data/http-state): the cookie-date
// examples, and the parser cases run through the cookie store as a client would, storing a
// 302's Set-Cookie lines and sending the store's Cookie header to the address it redirects to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "shell/plugins/http/cookie_jar.h"
#include "shell/support/http/url_target.h"
#include "shell/support/url/url.h"

namespace orvel::http_plugin {
namespace {

namespace stdfs = std::filesystem;

const stdfs::path kData = stdfs::path(ORVEL_TESTDATA_DIR) / "http-state";

std::string read_all(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The header lines of a test file: name and value, the value without the space after ":".
std::vector<std::pair<std::string, std::string>> header_lines(const stdfs::path& path) {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream lines(read_all(path));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.erase(0, 1);
    out.emplace_back(line.substr(0, colon), std::move(value));
  }
  return out;
}

TEST(CookieConformance, DateExamples) {
  int cases = 0, passed = 0;
  for (const char* file : {"examples.json", "bsd-examples.json"}) {
    const auto examples = nlohmann::json::parse(read_all(kData / "dates" / file), nullptr,
                                                /*allow_exceptions=*/true,
                                                /*ignore_comments=*/true);
    for (const auto& e : examples) {
      ++cases;
      const auto text = e.at("test").get<std::string>();
      const auto t = parse_cookie_date(text);
      const std::string got = t ? http_date(*t) : "null";
      const std::string want =
          e.at("expected").is_null() ? "null" : e.at("expected").get<std::string>();
      const bool ok = got == want;
      passed += ok;
      EXPECT_TRUE(ok) << file << ": \"" << text << "\" gives " << got << ", expected " << want;
    }
  }
  std::printf("cookie dates: %d/%d pass\n", passed, cases);
  EXPECT_GT(cases, 60);
}

// Cases this store answers otherwise, with the reason. The "disabled-" ones are those the
// working group left disputed; "optional-" ones test what the RFC leaves open.
const std::map<std::string, const char*> kKnownFailures = {
    {"domain0010", "every leading dot of Domain is dropped (\"..home.example.org\" is kept)"},
    {"optional-domain0042", "an empty Domain after another one makes a host-only cookie"},
    {"disabled-chromium0022", "a control character (NUL) in the value refuses the cookie"},
    {"disabled-chromium0023", "a control character (CR) in the value refuses the cookie"},
    {"disabled-path0029", "the request path is compared as sent, percent-encoded"},
};

TEST(CookieConformance, ParserCases) {
  std::vector<std::string> names;
  for (const auto& entry : stdfs::directory_iterator(kData / "parser")) {
    const std::string file = entry.path().filename().string();
    if (file.ends_with("-test")) names.push_back(file.substr(0, file.size() - 5));
  }
  std::sort(names.begin(), names.end());
  int passed = 0;
  for (const std::string& name : names) {
    const std::string first = "http://home.example.org:8888/cookie-parser?" + name;
    std::string next = "/cookie-parser-result?" + name;
    std::vector<std::string> set_cookie;
    for (auto& [header, value] : header_lines(kData / "parser" / (name + "-test"))) {
      if (header == "Set-Cookie") set_cookie.push_back(value);
      if (header == "Location") next = value;
    }
    std::optional<std::string> want;
    for (auto& [header, value] : header_lines(kData / "parser" / (name + "-expected"))) {
      if (header == "Cookie") want = value;
    }
    // When the data was written: the expiry dates in it lie years ahead of this.
    CookieJar jar([] { return std::int64_t{1293840000}; });  // 2011-01-01T00:00:00Z
    jar.store(*http::parse_target(first), set_cookie);
    const auto base = Url::parse(first);
    const auto to = Url::parse(next, &*base);
    ASSERT_TRUE(to) << name;
    const auto got = jar.header_for(*http::parse_target(std::string(to->href())));
    const bool known = kKnownFailures.count(name) != 0;
    passed += got == want;
    EXPECT_EQ(got == want, !known)
        << name << ": sends " << got.value_or("<none>") << ", expected " << want.value_or("<none>");
  }
  std::printf("cookie parser cases: %d/%zu pass\n", passed, names.size());
  EXPECT_GT(names.size(), 200u);
}

}  // namespace
}  // namespace orvel::http_plugin
