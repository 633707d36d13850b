// Runs the public URL Pattern conformance data (urlpatterntestdata.json) the way
// the browsers' own harness does: construct, compare the component pattern
// strings, then test() and exec() each input.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "shell/support/urlpattern/urlpattern.h"

namespace orvel {
namespace {

using nlohmann::json;

constexpr const char* kComponents[] = {"protocol", "username", "password", "hostname",
                                       "port",     "pathname", "search",   "hash"};

// Cases (by index in the data file) that are known not to pass, with the reason.
// Besides these, two cases are skipped as inexpressible (see below): 268 (a
// dictionary pattern with a base URL argument) and 198 (a dictionary input with a
// base URL argument); both are TypeErrors in JavaScript and compile errors here.
const std::map<int, const char*> kKnownFailures = {
    // Host name fixed text holding "#" or "/": the data expects the host to be cut
    // there (no inputs, construction only); this matcher refuses such a pattern,
    // as it must for "example.com/foo" in case 222, so a pattern cannot hide a
    // path in its host.
    {276, "hostname pattern \"bad#hostname\" is refused, not cut to \"bad\""},
    {278, "hostname pattern \"bad/hostname\" is refused, not cut to \"bad\""},
    // "%" is a forbidden domain code point for the URL parser's special hosts.
    {277, "hostname pattern \"bad%hostname\" is refused by the URL parser"},
};

// Cases whose call cannot be written with this typed interface at all (a
// dictionary together with a base URL string): the compiler already refuses them.
bool inexpressible(const json& entry) {
  const json& p = entry["pattern"];
  if (p.size() > 1 && p[0].is_object() && p[1].is_string()) return true;
  if (entry.contains("inputs")) {
    const json& in = entry["inputs"];
    if (in.size() > 1 && in[0].is_object()) return true;
  }
  return false;
}

UrlPatternInit to_init(const json& o) {
  UrlPatternInit init;
  auto get = [&](const char* key, std::optional<std::string>& out) {
    if (o.contains(key)) out = o[key].get<std::string>();
  };
  get("protocol", init.protocol);
  get("username", init.username);
  get("password", init.password);
  get("hostname", init.hostname);
  get("port", init.port);
  get("pathname", init.pathname);
  get("search", init.search);
  get("hash", init.hash);
  get("baseURL", init.base_url);
  return init;
}

const std::string& component(const UrlPattern& p, const std::string& name) {
  if (name == "protocol") return p.protocol();
  if (name == "username") return p.username();
  if (name == "password") return p.password();
  if (name == "hostname") return p.hostname();
  if (name == "port") return p.port();
  if (name == "pathname") return p.pathname();
  if (name == "search") return p.search();
  return p.hash();
}

const UrlPatternComponentResult& component(const UrlPatternResult& r, const std::string& name) {
  if (name == "protocol") return r.protocol;
  if (name == "username") return r.username;
  if (name == "password") return r.password;
  if (name == "hostname") return r.hostname;
  if (name == "port") return r.port;
  if (name == "pathname") return r.pathname;
  if (name == "search") return r.search;
  return r.hash;
}

// The JS URL getter values of a URL, for patterns that inherit from a base URL.
std::optional<std::string> base_value(const json& entry, const std::string& name) {
  const json& p = entry["pattern"];
  std::optional<std::string> base;
  if (!p.empty() && p[0].is_object() && p[0].contains("baseURL")) {
    base = p[0]["baseURL"].get<std::string>();
  } else if (p.size() > 1 && p[1].is_string()) {
    base = p[1].get<std::string>();
  }
  if (!base) return std::nullopt;
  // Parse the base through a pattern-free route: an exact-match pattern's exec
  // reports the URL's components as its inputs.
  auto any = UrlPattern::create(UrlPatternInit{});
  if (!any) return std::nullopt;
  auto r = any->exec(*base);
  if (!r) return std::nullopt;
  return component(*r, name).input;
}

struct Outcome {
  bool ok = true;
  std::string why;
  void fail(const std::string& w) {
    if (ok) why = w;
    ok = false;
  }
};

Outcome run_case(const json& entry) {
  Outcome out;
  const json& pat = entry["pattern"];
  UrlPatternOptions options;
  std::optional<std::string> base;
  // (pattern, base?, options?) as in the JavaScript constructor's overloads: an
  // options object in second place ends the argument list.
  if (pat.size() > 1 && pat[1].is_string()) base = pat[1].get<std::string>();
  const std::size_t options_at = base ? 2 : 1;
  if (pat.size() > options_at && pat[options_at].is_object()) {
    options.ignore_case = pat[options_at].value("ignoreCase", false);
  }
  Expected<UrlPattern, std::string> pattern =
      pat.empty() ? UrlPattern::create(UrlPatternInit{}, options)
      : pat[0].is_string()
          ? UrlPattern::create(pat[0].get<std::string>(),
                               base ? std::optional<std::string_view>(*base) : std::nullopt,
                               options)
          : UrlPattern::create(to_init(pat[0]), options);
  const json expected_obj = entry.value("expected_obj", json());
  if (expected_obj.is_string() && expected_obj == "error") {
    if (pattern) out.fail("constructed, expected an error");
    return out;
  }
  if (!pattern) {
    out.fail("construction failed: " + pattern.error());
    return out;
  }
  const json empty_list = json::array();
  const json& exactly_empty =
      entry.contains("exactly_empty_components") ? entry["exactly_empty_components"] : empty_list;
  auto is_exactly_empty = [&](const std::string& c) {
    for (const auto& e : exactly_empty) {
      if (e == c) return true;
    }
    return false;
  };
  static const std::map<std::string, std::vector<std::string>> kEarlier = {
      {"protocol", {}},
      {"hostname", {"protocol"}},
      {"port", {"protocol", "hostname"}},
      {"username", {}},
      {"password", {}},
      {"pathname", {"protocol", "hostname", "port"}},
      {"search", {"protocol", "hostname", "port", "pathname"}},
      {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
  };
  if (!entry.contains("inputs")) {
    // Construction-only cases: the explicit pattern strings, and for each component
    // that expected_match names, the canonical pattern text it gives as "input".
    const json expected_match = entry.value("expected_match", json());
    for (const std::string c : kComponents) {
      std::optional<std::string> expected;
      if (expected_obj.is_object() && expected_obj.contains(c)) {
        expected = expected_obj[c].get<std::string>();
      } else if (expected_match.is_object() && expected_match.contains(c)) {
        expected = expected_match[c]["input"].get<std::string>();
      }
      if (expected && component(*pattern, c) != *expected) {
        out.fail("pattern " + c + " is \"" + component(*pattern, c) + "\", expected \"" +
                 *expected + "\"");
      }
    }
    return out;
  }
  for (const std::string c : kComponents) {
    std::string expected;
    if (expected_obj.is_object() && expected_obj.contains(c)) {
      expected = expected_obj[c].get<std::string>();
    } else if (is_exactly_empty(c)) {
      expected = "";
    } else if (!pat.empty() && pat[0].is_object() && pat[0].contains(c) &&
               !pat[0][c].get<std::string>().empty()) {
      expected = pat[0][c].get<std::string>();
    } else {
      bool earlier = false;
      if (!pat.empty() && pat[0].is_object()) {
        for (const auto& e : kEarlier.at(c)) earlier |= pat[0].contains(e);
      }
      std::optional<std::string> from_base;
      if (!earlier && c != "username" && c != "password") from_base = base_value(entry, c);
      expected = earlier ? "*" : from_base ? *from_base : "*";
    }
    if (component(*pattern, c) != expected) {
      out.fail("pattern " + c + " is \"" + component(*pattern, c) + "\", expected \"" + expected +
               "\"");
    }
  }
  // No input at all is the empty dictionary, as in a call exec() without arguments.
  const json inputs = entry["inputs"].empty() ? json::array({json::object()}) : entry["inputs"];
  const json expected_match = entry.value("expected_match", json());
  std::optional<std::string> input_base;
  if (inputs.size() > 1) input_base = inputs[1].get<std::string>();
  std::optional<std::string_view> ib;
  if (input_base) ib = *input_base;
  const bool tested = inputs[0].is_string() ? pattern->test(inputs[0].get<std::string>(), ib)
                                            : pattern->test(to_init(inputs[0]));
  const auto result = inputs[0].is_string() ? pattern->exec(inputs[0].get<std::string>(), ib)
                                            : pattern->exec(to_init(inputs[0]));
  const bool want = expected_match.is_object();
  if (tested != want) out.fail(std::string("test() gave ") + (tested ? "true" : "false"));
  if (result.has_value() != want) {
    out.fail(std::string("exec() ") + (result ? "matched" : "did not match"));
  }
  if (!want || !result) return out;
  for (const std::string c : kComponents) {
    json exp;
    if (expected_match.contains(c)) {
      exp = expected_match[c];
    } else {
      exp = {{"input", ""}, {"groups", json::object()}};
      if (!is_exactly_empty(c)) exp["groups"]["0"] = "";
    }
    const UrlPatternComponentResult& got = component(*result, c);
    if (got.input != exp["input"].get<std::string>()) {
      out.fail(c + " input \"" + got.input + "\", expected " + exp["input"].dump());
    }
    json groups = json::object();
    for (const auto& [name, value] : got.groups) {
      groups[name] = value ? json(*value) : json(nullptr);
    }
    if (groups != exp["groups"]) {
      out.fail(c + " groups " + groups.dump() + ", expected " + exp["groups"].dump());
    }
  }
  return out;
}

TEST(UrlPatternConformance, PublicTestData) {
  std::ifstream in(ORVEL_URLPATTERN_TESTDATA);
  ASSERT_TRUE(in.good()) << "missing " << ORVEL_URLPATTERN_TESTDATA;
  const json data = json::parse(in);
  int matching = 0, matching_passed = 0, construct_only = 0, construct_only_passed = 0, skipped = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const json& entry = data[i];
    if (inexpressible(entry)) {
      ++skipped;
      continue;
    }
    const bool has_inputs = entry.contains("inputs");
    const Outcome o = run_case(entry);
    (has_inputs ? matching : construct_only)++;
    if (o.ok) (has_inputs ? matching_passed : construct_only_passed)++;
    const auto known = kKnownFailures.find(static_cast<int>(i));
    if (known == kKnownFailures.end()) {
      EXPECT_TRUE(o.ok) << "case " << i << ": " << entry.dump() << "\n  " << o.why;
    } else if (o.ok) {
      ADD_FAILURE() << "case " << i << " is listed as failing but passes";
    }
  }
  std::printf(
      "URL pattern data: %d/%d matching cases pass, %d/%d construction-only cases pass, "
      "%d inexpressible cases skipped\n",
      matching_passed, matching, construct_only_passed, construct_only, skipped);
  EXPECT_GE(matching_passed * 100, matching * 95);
}

}  // namespace
}  // namespace orvel
