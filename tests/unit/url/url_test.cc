// Url beyond the conformance data: origins, ports, file paths, error names,
// setter results and the helpers the URL Pattern matcher uses.
#include "shell/support/url/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvel {
namespace {

Url must_parse(std::string_view s) {
  auto u = Url::parse(s);
  EXPECT_TRUE(u) << s << ": " << (u ? "" : to_string(u.error()));
  return u ? std::move(*u) : *Url::parse("invalid:");
}

TEST(UrlErrors, NamesAndDescriptions) {
  struct Case {
    UrlError e;
    std::string_view name, text;
  };
  const std::vector<Case> cases = {
      {UrlError::EmptyHost, "EmptyHost", "empty host"},
      {UrlError::IdnaError, "IdnaError", "invalid international domain name"},
      {UrlError::InvalidPort, "InvalidPort", "invalid port number"},
      {UrlError::InvalidIpv4Address, "InvalidIpv4Address", "invalid IPv4 address"},
      {UrlError::InvalidIpv6Address, "InvalidIpv6Address", "invalid IPv6 address"},
      {UrlError::InvalidDomainCharacter, "InvalidDomainCharacter", "invalid domain character"},
      {UrlError::RelativeUrlWithoutBase, "RelativeUrlWithoutBase", "relative URL without a base"},
      {UrlError::RelativeUrlWithCannotBeABaseBase, "RelativeUrlWithCannotBeABaseBase",
       "relative URL with a cannot-be-a-base base"},
      {UrlError::SetHostOnCannotBeABaseUrl, "SetHostOnCannotBeABaseUrl",
       "a cannot-be-a-base URL doesn\u2019t have a host to set"},
      {UrlError::Overflow, "Overflow", "URLs more than 4 GB are not supported"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_string(c.e), c.name);
    EXPECT_EQ(describe(c.e), c.text);
  }
}

TEST(UrlErrors, ParseFailuresNameTheirCause) {
  struct Case {
    std::string_view input;
    std::optional<std::string_view> base;
    UrlError want;
  };
  const std::vector<Case> cases = {
      {"http://", {}, UrlError::EmptyHost},
      {"https://user@/x", {}, UrlError::EmptyHost},
      {"http://:80/", {}, UrlError::EmptyHost},
      {"http://a:b/", {}, UrlError::InvalidPort},
      {"http://a:65536/", {}, UrlError::InvalidPort},
      {"http://1.2.3.256/", {}, UrlError::InvalidIpv4Address},
      {"http://0x100000000/", {}, UrlError::InvalidIpv4Address},
      {"http://[::1/", {}, UrlError::InvalidIpv6Address},
      {"http://[1:2:3:4:5:6:7:8:9]/", {}, UrlError::InvalidIpv6Address},
      {"http://a b/", {}, UrlError::InvalidDomainCharacter},
      {"http://a%25b/", {}, UrlError::InvalidDomainCharacter},
      {"sc://a<b/", {}, UrlError::InvalidDomainCharacter},
      {"http://%ff/", {}, UrlError::IdnaError},               // not UTF-8
      {"http://\xef\xb7\x90.com/", {}, UrlError::IdnaError},  // U+FDD0
      {"/tool/index.html", {}, UrlError::RelativeUrlWithoutBase},
      {"", {}, UrlError::RelativeUrlWithoutBase},
      {"x", "mailto:a@b", UrlError::RelativeUrlWithCannotBeABaseBase},
  };
  for (const Case& c : cases) {
    auto u = c.base ? Url::parse(c.input, *c.base) : Url::parse(c.input);
    ASSERT_FALSE(u) << c.input << " parsed as " << u->href();
    EXPECT_EQ(to_string(u.error()), to_string(c.want)) << c.input;
  }
}

TEST(UrlOrigin, AsciiSerialisation) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"https://example.com:443/tool/index.html", "https://example.com"},
      {"HTTP://EXAMPLE.com:8080/a?b#c", "http://example.com:8080"},
      {"https://user:pw@h.example/", "https://h.example"},
      {"http://[0:0::1]:3000/", "http://[::1]:3000"},
      {"ws://h:80/", "ws://h"},
      {"wss://h:444/", "wss://h:444"},
      {"ftp://h/", "ftp://h"},
      {"https://faß.example/", "https://xn--fa-hia.example"},
      {"file:///etc/hosts", "null"},
      {"orvel://localhost/index.html", "null"},
      {"data:text/plain,x", "null"},
      {"blob:https://a.example:8443/0f3c", "https://a.example:8443"},
      {"blob:orvel://localhost/x", "null"},
      {"blob:file:///x", "null"},
  };
  for (const auto& [input, origin] : cases) EXPECT_EQ(must_parse(input).origin(), origin) << input;
}

TEST(UrlOrigin, SameOrigin) {
  struct Case {
    std::string_view a, b;
    bool same;
  };
  const std::vector<Case> cases = {
      {"https://a.example/x", "https://A.example:443/y?q#f", true},
      {"https://user@a.example/", "https://a.example/", true},
      {"https://a.example/", "http://a.example/", false},
      {"https://a.example:8443/", "https://a.example/", false},
      {"https://a.example/", "https://b.example/", false},
      {"http://127.0.0.1/", "http://0x7f.1/", true},
      {"orvel://localhost/", "orvel://localhost/", false},  // opaque origins differ
      {"file:///a", "file:///a", false},
      {"blob:https://a.example/1", "https://a.example/", true},
      {"blob:orvel://localhost/1", "blob:orvel://localhost/1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(must_parse(c.a).same_origin(must_parse(c.b)), c.same) << c.a << " vs " << c.b;
    EXPECT_EQ(must_parse(c.b).same_origin(must_parse(c.a)), c.same) << c.b << " vs " << c.a;
  }
}

TEST(UrlPort, NumberAndKnownDefault) {
  struct Case {
    std::string_view input;
    std::optional<std::uint16_t> port, port_or_default;
    std::string_view port_text;
  };
  const std::vector<Case> cases = {
      {"https://h/", std::nullopt, 443, ""},
      {"https://h:443/", std::nullopt, 443, ""},
      {"https://h:0443/", std::nullopt, 443, ""},
      {"https://h:8443/", 8443, 8443, "8443"},
      {"http://h:0/", 0, 0, "0"},
      {"http://h:65535/", 65535, 65535, "65535"},
      {"ws://h:443/", 443, 443, "443"},
      {"ftp://h/", std::nullopt, 21, ""},
      {"foo://h:99/", 99, 99, "99"},
      {"foo://h/", std::nullopt, std::nullopt, ""},
      {"file:///x", std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const Url u = must_parse(c.input);
    EXPECT_EQ(u.port_number(), c.port) << c.input;
    EXPECT_EQ(u.port_or_known_default(), c.port_or_default) << c.input;
    EXPECT_EQ(u.port(), c.port_text) << c.input;
  }
}

TEST(UrlPort, SchemeTables) {
  EXPECT_EQ(default_port_for_scheme("http"), 80);
  EXPECT_EQ(default_port_for_scheme("https"), 443);
  EXPECT_EQ(default_port_for_scheme("ws"), 80);
  EXPECT_EQ(default_port_for_scheme("wss"), 443);
  EXPECT_EQ(default_port_for_scheme("ftp"), 21);
  EXPECT_EQ(default_port_for_scheme("file"), std::nullopt);
  EXPECT_EQ(default_port_for_scheme("HTTP"), std::nullopt);
  EXPECT_EQ(default_port_for_scheme("orvel"), std::nullopt);
  for (std::string_view s : {"ftp", "file", "http", "https", "ws", "wss"}) {
    EXPECT_TRUE(is_special_scheme(s)) << s;
  }
  for (std::string_view s : {"", "orvel", "ipc", "blob", "data", "Http", "httpx", "w"}) {
    EXPECT_FALSE(is_special_scheme(s)) << s;
  }
}

TEST(UrlFilePath, PosixPaths) {
  const std::vector<std::pair<std::string_view, std::optional<std::string>>> cases = {
      {"file:///Users/a/../b", "/Users/b"},
      {"file://localhost/tmp/a%20b", "/tmp/a b"},
      {"file://LOCALHOST/tmp/x", "/tmp/x"},
      {"file:///tmp/%E4%BD%A0%e5%a5%bd", "/tmp/\xe4\xbd\xa0\xe5\xa5\xbd"},
      {"file:///tmp/", "/tmp/"},
      {"file:///", "/"},
      {"file:///C:/x", "/C:/x"},
      {"file:///a%2Fb", std::nullopt},  // would name another file
      {"file:///a%2fb", std::nullopt},
      {"file:///a%00b", std::nullopt},  // would cut the path short
      {"file://server/share/x", std::nullopt},
      {"file://127.0.0.1/x", std::nullopt},
      {"http://localhost/x", "/x"},  // the scheme is not checked
      {"orvel://localhost/a/b", "/a/b"},
      {"foo:/p/q", "/p/q"},
      {"http://example.com/x", std::nullopt},
      {"mailto:a@b", std::nullopt},
      {"foo://h", std::nullopt},  // no path at all
  };
  for (const auto& [input, want] : cases) {
    EXPECT_EQ(must_parse(input).to_file_path(), want) << input;
  }
}

TEST(UrlComponents, NullAndEmptyQueryAndFragment) {
  const Url a = must_parse("https://h/p?#");
  EXPECT_EQ(a.query(), std::optional<std::string_view>(""));
  EXPECT_EQ(a.fragment(), std::optional<std::string_view>(""));
  EXPECT_EQ(a.search(), "");
  EXPECT_EQ(a.hash(), "");
  const Url b = must_parse("https://h/p");
  EXPECT_EQ(b.query(), std::nullopt);
  EXPECT_EQ(b.fragment(), std::nullopt);
  const Url c = must_parse("https://h/p?a=1#x");
  EXPECT_EQ(c.query(), std::optional<std::string_view>("a=1"));
  EXPECT_EQ(c.fragment(), std::optional<std::string_view>("x"));
  EXPECT_EQ(c.search(), "?a=1");
  EXPECT_EQ(c.hash(), "#x");
}

TEST(UrlComponents, HostKinds) {
  const std::vector<std::pair<std::string_view, HostKind>> cases = {
      {"https://example.com/", HostKind::Domain},
      {"https://1.2.3.4/", HostKind::Ipv4},
      {"https://[::1]/", HostKind::Ipv6},
      {"sc://Ex%41/", HostKind::Opaque},
      {"sc:///p", HostKind::Empty},
      {"file:///p", HostKind::Empty},
      {"file://localhost/p", HostKind::Empty},
      {"sc:/p", HostKind::None},
      {"mailto:a@b", HostKind::None},
  };
  for (const auto& [input, kind] : cases) {
    EXPECT_EQ(must_parse(input).host_kind(), kind) << input;
  }
}

TEST(UrlParse, InputHygiene) {
  // Surrounding controls and spaces go, tabs and newlines anywhere go, and bytes
  // that are not UTF-8 are percent-encoded rather than rejected.
  EXPECT_EQ(must_parse(" \t\x01https://h/a\nb\r\n ").href(), "https://h/ab");
  EXPECT_EQ(must_parse("https://h/\xff\xfe?\xff#\xff").href(), "https://h/%FF%FE?%FF#%FF");
  EXPECT_EQ(must_parse(std::string_view("sc:a\0b", 6)).href(), "sc:a%00b");
  EXPECT_EQ(Url::parse("index.html", "https://h/tool/")->href(), "https://h/tool/index.html");
  EXPECT_TRUE(Url::can_parse("https://h/"));
  EXPECT_FALSE(Url::can_parse("https://h:x/"));
}

TEST(UrlSetters, ReportRejectedValues) {
  Url u = must_parse("https://h.example:8443/p?q#f");
  EXPECT_FALSE(u.set_port("99999"));
  EXPECT_EQ(u.href(), "https://h.example:8443/p?q#f");
  EXPECT_FALSE(u.set_port("x"));
  EXPECT_TRUE(u.set_port("443"));
  EXPECT_EQ(u.href(), "https://h.example/p?q#f");
  EXPECT_FALSE(u.set_protocol("ht tp"));
  EXPECT_TRUE(u.set_protocol("foo"));  // special to non-special: ignored, not an error
  EXPECT_EQ(u.protocol(), "https:");
  EXPECT_FALSE(u.set_hostname(""));
  EXPECT_FALSE(u.set_host("a b"));
  EXPECT_EQ(u.host(), "h.example");
  // As in the standard, the host stays set when only the port is rejected.
  EXPECT_FALSE(u.set_host("other.example:99999"));
  EXPECT_EQ(u.href(), "https://other.example/p?q#f");
  EXPECT_TRUE(u.set_username("a b"));
  EXPECT_TRUE(u.set_password("p@ss"));
  EXPECT_EQ(u.href(), "https://a%20b:p%40ss@other.example/p?q#f");
  EXPECT_TRUE(u.set_pathname("/x y/../z"));
  EXPECT_TRUE(u.set_search("a=1 2"));
  EXPECT_TRUE(u.set_hash("#h"));
  EXPECT_EQ(u.href(), "https://a%20b:p%40ss@other.example/z?a=1%202#h");
  EXPECT_FALSE(u.set_href("/relative"));
  EXPECT_EQ(to_string(u.set_href("/relative").error()), "RelativeUrlWithoutBase");
  EXPECT_TRUE(u.set_href("orvel://localhost/"));
  EXPECT_EQ(u.href(), "orvel://localhost/");
}

TEST(UrlSetters, FilePathnameDropsLeadingEmptySegments) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"//x//y", "file:///x//y"},
      {"//C|/x", "file:///C:/x"},  // the drive letter that comes first
                                   // is normalised
      {"//C|x", "file:///C|x"},
      {"C|/x", "file:///C:/x"},
      {"//", "file:///"},
  };
  for (const auto& [value, href] : cases) {
    Url u = must_parse("file:///old");
    EXPECT_TRUE(u.set_pathname(value));
    EXPECT_EQ(u.href(), href) << value;
    EXPECT_EQ(must_parse(u.href()).href(), u.href()) << value;  // stable when parsed again
  }
}

TEST(PercentEncoding, Sets) {
  struct Case {
    EncodeSet set;
    std::string_view in, out;
  };
  const std::string_view all = " \"#<>?`{}/:;=@[\\]^|$%&+,!'()~*";
  const std::vector<Case> cases = {
      {EncodeSet::C0Control, "a\x1f\x7f\xc3\xa9 ", "a%1F%7F%C3%A9 "},
      {EncodeSet::Fragment, all, "%20%22#%3C%3E?%60{}/:;=@[\\]^|$%&+,!'()~*"},
      {EncodeSet::Query, all, "%20%22%23%3C%3E?`{}/:;=@[\\]^|$%&+,!'()~*"},
      {EncodeSet::SpecialQuery, all, "%20%22%23%3C%3E?`{}/:;=@[\\]^|$%&+,!%27()~*"},
      {EncodeSet::Path, all, "%20%22%23%3C%3E%3F%60%7B%7D/:;=@[\\]^|$%&+,!'()~*"},
      {EncodeSet::Userinfo, all,
       "%20%22%23%3C%3E%3F%60%7B%7D%2F%3A%3B%3D%40%5B%5C%5D%5E%7C$%&+,!'()~*"},
      {EncodeSet::Component, all,
       "%20%22%23%3C%3E%3F%60%7B%7D%2F%3A%3B%3D%40%5B%5C%5D%5E%7C%24%25%26%2B%2C!'()~*"},
      {EncodeSet::FormUrlencoded, all,
       "%20%22%23%3C%3E%3F%60%7B%7D%2F%3A%3B%3D%40%5B%5C%5D%5E%7C%24%25%26%2B%2C%21%27%28%29%7E*"},
  };
  for (const Case& c : cases) EXPECT_EQ(percent_encode(c.in, c.set), c.out) << c.in;
  EXPECT_EQ(percent_decode("%41%zz%4%e4%BD%a0%"), "A%zz%4\xe4\xbd\xa0%");
}

TEST(HostHelpers, Canonicalize) {
  const std::vector<std::pair<std::string_view, std::string_view>> special = {
      {"EXAMPLE.com", "example.com"},
      {"[0:0::1]", "[::1]"},
      {"[::ffff:192.168.0.1]", "[::ffff:c0a8:1]"},
      {"0x7f.1", "127.0.0.1"},
      {"0300.0250.0.1", "192.168.0.1"},
      {"4294967295", "255.255.255.255"},
      {"fa\xc3\x9f.de", "xn--fa-hia.de"},
      {"Ex%41mple.com", "example.com"},
      {"a-.-b.c--d", "a-.-b.c--d"},
  };
  for (const auto& [in, out] : special) {
    auto h = canonicalize_host(in, true);
    ASSERT_TRUE(h) << in << ": " << to_string(h.error());
    EXPECT_EQ(*h, out) << in;
  }
  EXPECT_EQ(*canonicalize_host("Ex%41\xc3\xa9", false), "Ex%41%C3%A9");
  EXPECT_EQ(*canonicalize_host("", false), "");
  EXPECT_EQ(canonicalize_host("", true).error(), UrlError::EmptyHost);
  EXPECT_EQ(canonicalize_host("4294967296", true).error(), UrlError::InvalidIpv4Address);
  EXPECT_EQ(*domain_to_ascii("\xe4\xbd\xa0\xe5\xa5\xbd.COM"), "xn--6qq79v.com");
  EXPECT_EQ(domain_to_ascii("xn--a.com").error(), UrlError::IdnaError);
}

// UTS #46 as the URL Standard runs it: symbols and emoji are valid, hyphens and label lengths
// are not checked, joiners and right-to-left labels are.
TEST(HostHelpers, DomainToAsciiFollowsUts46) {
  struct Case {
    std::string_view domain;
    std::optional<std::string_view> ascii;  // none: IdnaError
  };
  const std::vector<Case> cases = {
      {"\u2603.net", "xn--n3h.net"},           // snowman
      {"\U0001F4A9.la", "xn--ls8h.la"},        // emoji
      {"I\u2665NY.com", "xn--iny-zx5a.com"},   // a symbol among letters, mapped to lower case
      {"\u2615\uFF0Ecom", "xn--53h.com"},      // a full-width dot separates labels
      {"XN--N3H.example", "xn--n3h.example"},  // punycode in capitals
      {"-\u00e9-.com", "xn-----bja.com"},      // hyphens at both ends
      {"a..\u00e9.", "a..xn--9ca."},           // empty labels
      {std::string_view("\u00e9"
                        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"),
       "xn--aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa-95f"},  // over 63
      {"a\u200Db.com", std::nullopt},      // a joiner out of context
      {"\u05D0a.com", std::nullopt},       // a left-to-right letter in a Hebrew label
      {"\u00AD", std::nullopt},            // maps to nothing
      {"\xef\xbf\xbf.com", std::nullopt},  // U+FFFF
  };
  for (const Case& c : cases) {
    auto got = domain_to_ascii(c.domain);
    if (c.ascii) {
      ASSERT_TRUE(got) << c.domain << ": " << to_string(got.error());
      EXPECT_EQ(*got, *c.ascii) << c.domain;
    } else {
      ASSERT_FALSE(got) << c.domain << " gave " << *got;
      EXPECT_EQ(got.error(), UrlError::IdnaError) << c.domain;
    }
  }
  // Through the parser: a symbol host keeps its punycode form in every getter.
  const Url u = must_parse("https://\u2603.example/a");
  EXPECT_EQ(u.href(), "https://xn--n3h.example/a");
  EXPECT_EQ(u.hostname(), "xn--n3h.example");
  EXPECT_EQ(u.origin(), "https://xn--n3h.example");
}

}  // namespace
}  // namespace orvel
