// The client against the loopback test server: what the server sees, redirects, bodies,
// cancelling, TLS trust and proxies.
#include "shell/support/http/client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "shell/support/http/loop.h"
#include "tests/unit/http/support/stalled_server.h"
#include "tests/unit/http/support/test_server.h"

namespace orvel::http {
namespace {

using orvel::test::LocalServer;
using orvel::test::ScopedEnv;
using orvel::test::ScopedNoProxies;

// Proxy variables of the machine running the tests must not leak into them.
class ClientTest : public ::testing::Test {
 protected:
  ScopedNoProxies no_proxies_;
  static LocalServer& server() {
    static LocalServer s;
    return s;
  }

  static std::string text(const Body& b) { return std::string(b.data(), b.data() + b.size()); }
  static std::string body_or_error(const std::string& url) {
    auto r = fetch(url);
    return r ? *r : r.error().to_string();
  }

  static Expected<std::string, HttpError> fetch(const std::string& url, ClientOptions o = {},
                                                std::vector<Header> extra = {}) {
    auto client = HttpClient::create(std::move(o));
    if (!client) return unexpected(client.error());
    auto req = client->get(url);
    for (auto& h : extra) req.header(h.name, h.value);
    auto resp = req.send();
    if (!resp) return unexpected(resp.error());
    auto body = resp->collect_body();
    if (!body) return unexpected(body.error());
    return text(*body);
  }
};

TEST_F(ClientTest, ServerSeesGetWithHostAndAcceptOnly) {
  auto seen = fetch(server().url("/echo?a=1"));
  ASSERT_TRUE(seen) << seen.error().to_string();
  EXPECT_EQ(*seen, "GET /echo?a=1 HTTP/1.1\nHost: 127.0.0.1:" + std::to_string(server().port()) +
                       "\naccept: */*\n");
}

TEST_F(ClientTest, ResponseHeadStatusHeadersAndLength) {
  auto client = HttpClient::create();
  ASSERT_TRUE(client);
  auto resp = client->get(server().url("/bytes/1234")).send();
  ASSERT_TRUE(resp);
  EXPECT_EQ(resp->status(), 200);
  EXPECT_EQ(resp->announced_length(), 1234u);
  EXPECT_EQ(resp->url(), server().url("/bytes/1234"));
  bool has_length = false;
  for (const auto& h : resp->headers())
    has_length |= h.name == "content-length" && h.value == "1234";
  EXPECT_TRUE(has_length);
  auto body = resp->collect_body();
  ASSERT_TRUE(body);
  ASSERT_EQ(body->size(), 1234u);
  for (std::size_t i = 0; i < body->size(); ++i) ASSERT_EQ(body->data()[i], i % 251) << i;
}

TEST_F(ClientTest, LargeBodyArrivesWholeIntoItsReservedBlock) {
  const std::size_t n = 40'000'000;  // large enough for the block to be faulted in ahead
  auto client = HttpClient::create();
  auto resp = client->get(server().url("/bytes/" + std::to_string(n))).send();
  ASSERT_TRUE(resp);
  auto body = resp->collect_body();
  ASSERT_TRUE(body);
  ASSERT_EQ(body->size(), n);
  EXPECT_LT(body->capacity() - n, std::size_t{2} << 20);  // reserved once, not doubled
  for (std::size_t i = 0; i < n; i += 4093) ASSERT_EQ(body->data()[i], i % 251) << i;
  EXPECT_EQ(body->data()[n - 1], (n - 1) % 251);
}

TEST_F(ClientTest, AnnouncedLengthThatNeverArrivesCommitsNoMemory) {
  auto client = HttpClient::create();
  auto resp = client->get(server().url("/short?announce=4000000000&send=60")).send();
  ASSERT_TRUE(resp);
  auto body = resp->collect_body();
  ASSERT_TRUE(body) << body.error().to_string();
  EXPECT_EQ(body->size(), 60u);  // the caller compares it with the announced length
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss, 1'000'000);  // KiB: far below the 4 GB announced
}

TEST_F(ClientTest, BodyIsNotDecoded) {
  auto client = HttpClient::create();
  auto resp = client->get(server().url("/gzip")).send();
  ASSERT_TRUE(resp);
  auto body = resp->collect_body();
  ASSERT_TRUE(body);
  ASSERT_GE(body->size(), 2u);
  EXPECT_EQ(body->data()[0], 0x1f);  // the gzip magic: stored as sent
  EXPECT_EQ(body->data()[1], 0x8b);
  EXPECT_EQ(resp->announced_length(), body->size());
}

TEST_F(ClientTest, ChunkedBodyStreamsPieceByPiece) {
  auto client = HttpClient::create();
  auto resp = client->get(server().url("/chunked?pieces=50&size=10000")).send();
  ASSERT_TRUE(resp);
  EXPECT_FALSE(resp->announced_length());
  std::size_t total = 0, pieces = 0;
  for (;;) {
    auto piece = resp->next_chunk();
    ASSERT_TRUE(piece) << piece.error().to_string();
    if (!*piece) break;
    for (std::size_t i = 0; i < (*piece)->size(); ++i) ASSERT_EQ((**piece)[i], (total + i) % 251);
    total += (*piece)->size();
    ++pieces;
  }
  EXPECT_EQ(total, 500000u);
  EXPECT_GE(pieces, 2u);
}

// A head whose Content-Length cannot be read is refused whole, before any body is taken.
TEST_F(ClientTest, UnreadableContentLengthIsAnInvalidResponse) {
  for (const char* query :
       {"cl=18446744073709551615&send=100", "cl=123456789012345678901&send=100",
        "cl=9223372036854775808&send=100", "cl=100abc&send=100", "cl=-1&send=100", "cl=&send=100",
        "cl=100&cl=60&send=60", "cl=100,%2060&send=60"}) {
    std::string url = server().url(std::string("/length?") + query);
    auto client = HttpClient::create();
    auto resp = client->get(url).send();
    ASSERT_FALSE(resp) << query;
    EXPECT_EQ(resp.error().to_string(), "error sending request for url (" + url + ")") << query;
  }
  EXPECT_EQ(body_or_error(server().url("/length?cl=100&cl=100&send=100")).size(), 100u);
  EXPECT_EQ(body_or_error(server().url("/length?cl=100,%20100&send=100")).size(), 100u);
}

// Read piece by piece, a body that ends before its announced length is an error, whether the
// server closes or resets the connection.
TEST_F(ClientTest, PiecewiseBodyCutShortIsAnError) {
  for (const char* path : {"/short?announce=100&send=60", "/length?cl=100000&send=60000&reset=1"}) {
    auto client = HttpClient::create();
    auto resp = client->get(server().url(path)).send();
    ASSERT_TRUE(resp) << path;
    std::size_t total = 0;
    Expected<std::optional<Bytes>, HttpError> piece = std::optional<Bytes>();
    for (;;) {
      piece = resp->next_chunk();
      if (!piece || !*piece) break;
      total += (*piece)->size();
    }
    ASSERT_FALSE(piece) << path << " ended cleanly after " << total;
    EXPECT_EQ(piece.error().to_string(), "error decoding response body") << path;
  }
}

TEST_F(ClientTest, TenRedirectsFollowedAndTheEleventhRefused) {
  auto ten = fetch(server().url("/redirect/10"));
  ASSERT_TRUE(ten) << ten.error().to_string();
  EXPECT_EQ(*ten, "landed");

  auto eleven = fetch(server().url("/redirect/11"));
  ASSERT_FALSE(eleven);
  EXPECT_EQ(eleven.error().to_string(),
            "error following redirect for url (" + server().url("/redirect/1") + ")");

  ClientOptions three;
  three.max_redirects = 3;
  EXPECT_TRUE(fetch(server().url("/redirect/3"), three));
  three.max_redirects = 3;
  EXPECT_EQ(fetch(server().url("/redirect/4"), three).error().kind, ErrorKind::Redirect);
}

TEST_F(ClientTest, NoFollowingReturnsTheRedirectItself) {
  ClientOptions none;
  none.max_redirects = 0;
  auto client = HttpClient::create(none);
  auto resp = client->get(server().url("/redirect/2")).send();
  ASSERT_TRUE(resp);
  EXPECT_EQ(resp->status(), 302);
  EXPECT_EQ(resp->headers().back().name, "content-length");
  bool location = false;
  for (const auto& h : resp->headers())
    location |= h.name == "location" && h.value == "/redirect/1";
  EXPECT_TRUE(location);
}

TEST_F(ClientTest, RedirectSendsRefererWithoutCredentialsOrFragment) {
  std::string start = "http://me:secret@127.0.0.1:" + std::to_string(server().port()) +
                      "/redirect-to?url=/echo#frag";
  auto seen = fetch(start);
  ASSERT_TRUE(seen) << seen.error().to_string();
  EXPECT_NE(seen->find("\nreferer: " + server().url("/redirect-to?url=/echo") + "\n"),
            std::string::npos)
      << *seen;
}

TEST_F(ClientTest, SensitiveHeadersStayOnSameHostAndPortOnly) {
  LocalServer other;
  std::vector<Header> secrets = {{"Authorization", "Bearer t"},
                                 {"Cookie", "a=b"},
                                 {"Cookie2", "c"},
                                 {"WWW-Authenticate", "x"},
                                 {"X-Kept", "yes"}};
  auto same = fetch(server().url("/redirect-to?url=/echo"), {}, secrets);
  ASSERT_TRUE(same);
  EXPECT_NE(same->find("Authorization: Bearer t\n"), std::string::npos) << *same;
  EXPECT_NE(same->find("Cookie: a=b\n"), std::string::npos);

  auto moved = fetch(server().url("/redirect-to?url=" + other.url("/echo")), {}, secrets);
  ASSERT_TRUE(moved);
  for (const char* gone : {"Authorization", "Cookie", "Cookie2", "WWW-Authenticate"}) {
    EXPECT_EQ(moved->find(std::string("\n") + gone + ":"), std::string::npos) << gone << *moved;
  }
  EXPECT_NE(moved->find("X-Kept: yes\n"), std::string::npos);
  EXPECT_NE(moved->find("Host: 127.0.0.1:" + std::to_string(other.port())), std::string::npos);
}

TEST_F(ClientTest, RedirectToAnotherSchemeIsABuilderError) {
  auto r = fetch(server().url("/redirect-to?url=ftp://127.0.0.1/x"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "builder error for url (ftp://127.0.0.1/x)");
}

TEST_F(ClientTest, UrlsThatCannotBeSent) {
  struct Case {
    const char* url;
    const char* text;
  } cases[] = {
      {"not a url", "builder error"},
      {"ftp://127.0.0.1/file", "builder error for url (ftp://127.0.0.1/file)"},
      {"file:///etc/hostname", "builder error for url (file:///etc/hostname)"},
  };
  for (const auto& c : cases) {
    auto r = fetch(c.url);
    ASSERT_FALSE(r) << c.url;
    EXPECT_EQ(r.error().to_string(), c.text);
  }
}

TEST_F(ClientTest, RefusedConnectionIsASendErrorWithTheUrl) {
  std::string url;
  {
    LocalServer gone;
    url = gone.url("/x");
  }
  auto r = fetch(url);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "error sending request for url (" + url + ")");
}

TEST_F(ClientTest, HugeAnnouncedLengthIsAMemoryErrorNotAnAbort) {
  auto client = HttpClient::create();
  auto resp = client->get(server().url("/empty?announce=4611686018427387904")).send();
  ASSERT_TRUE(resp);
  EXPECT_EQ(resp->announced_length(), 4611686018427387904u);
  auto body = resp->collect_body();
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().kind, ErrorKind::NoMemory);
  EXPECT_EQ(body.error().to_string(),
            "not enough memory for the response body (cannot reserve 4611686018427387904 bytes)");
}

TEST_F(ClientTest, CancelEndsAWaitingBodyRead) {
  auto client = HttpClient::create();
  CancelSignal cancel;
  auto resp = client->get(server().url("/hold404")).cancel_on(cancel).send();
  ASSERT_TRUE(resp);
  EXPECT_EQ(resp->status(), 404);
  auto reading = std::async(std::launch::async, [&] { return resp->collect_body(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  cancel.fire();
  ASSERT_EQ(reading.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto body = reading.get();
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().to_string(), "Request canceled");

  auto again = client->get(server().url("/echo")).cancel_on(cancel).send();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, ErrorKind::Canceled);
}

// Requests and body reads that wait are sockets in the loop, and a loop that ends answers each of
// them once, as cancelled; a call made after its end is answered at once, in the same way.
TEST_F(ClientTest, LoopThatEndsAnswersEveryWaitingCallOnce) {
  constexpr int kWaiting = 50;
  orvel::test::StalledServer stalled;
  auto loop = Loop::create();
  ClientOptions o;
  o.loop = loop;
  auto client = HttpClient::create(o);
  ASSERT_TRUE(client);
  std::atomic<int> heads{0}, reads{0}, canceled{0};
  for (int i = 0; i < kWaiting; ++i) {
    client->get(stalled.url("/")).send([&](Expected<HttpResponse, HttpError> r) {
      ++heads;
      if (!r && r.error().kind == ErrorKind::Canceled) ++canceled;
    });
  }
  auto held = client->get(server().url("/hold404")).send();
  ASSERT_TRUE(held) << held.error().to_string();
  held->next_chunk([&](Expected<std::optional<Bytes>, HttpError> piece) {
    ++reads;
    if (!piece && piece.error().kind == ErrorKind::Canceled) ++canceled;
  });
  for (int i = 0; i < 1000 && stalled.accepted() < kWaiting; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(stalled.accepted(), static_cast<std::size_t>(kWaiting));
  EXPECT_EQ(loop->running(), static_cast<std::size_t>(kWaiting + 1));
  EXPECT_EQ(heads.load() + reads.load(), 0);

  loop->shut_down();
  EXPECT_EQ(heads.load(), kWaiting);
  EXPECT_EQ(reads.load(), 1);
  EXPECT_EQ(canceled.load(), kWaiting + 1);
  EXPECT_EQ(loop->running(), 0u);
  auto late = client->get(server().url("/echo")).send();
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().kind, ErrorKind::Canceled);
}

TEST_F(ClientTest, MethodsAndBodiesWith303TurningIntoGet) {
  auto client = HttpClient::create();
  std::string text = "a=1";
  auto post = client->request("POST", server().url("/echo"))
                  .header("content-type", "text/plain")
                  .body(Bytes(text.begin(), text.end()))
                  .send();
  ASSERT_TRUE(post);
  auto seen = post->collect_body();
  ASSERT_TRUE(seen);
  EXPECT_EQ(this->text(*seen),
            "POST /echo HTTP/1.1\nHost: 127.0.0.1:" + std::to_string(server().port()) +
                "\naccept: */*\ncontent-type: text/plain\nContent-Length: "
                "3\n\na=1");

  auto see_other = client->request("PUT", server().url("/redirect-to?code=303&url=/echo"))
                       .body(Bytes{'x'})
                       .send();
  ASSERT_TRUE(see_other);
  auto after = see_other->collect_body();
  ASSERT_TRUE(after);
  EXPECT_EQ(this->text(*after).substr(0, 14), "GET /echo HTTP");
  EXPECT_EQ(this->text(*after).find("Content-Length"), std::string::npos);
}

// Remembers what it was told and offers one cookie for every request.
class RecordingCookies : public CookieStore {
 public:
  std::optional<std::string> header_for(const Target& url) override {
    asked.push_back(url.href);
    return std::string("jar=1");
  }
  void store(const Target& url, const std::vector<std::string>& set_cookie) override {
    stored.push_back(url.href + " " + set_cookie.at(0));
  }
  std::vector<std::string> asked, stored;
};

TEST_F(ClientTest, CookieStoreTakesPartInEveryHop) {
  auto jar = std::make_shared<RecordingCookies>();
  ClientOptions o;
  o.cookies = jar;
  std::string start = server().url("/set-cookie?c=s%3D2&to=/echo");
  auto seen = fetch(start, o);
  ASSERT_TRUE(seen) << seen.error().to_string();
  EXPECT_NE(seen->find("\ncookie: jar=1\n"), std::string::npos) << *seen;
  EXPECT_EQ(jar->asked, (std::vector<std::string>{start, server().url("/echo")}));
  EXPECT_EQ(jar->stored, (std::vector<std::string>{start + " s=2"}));
}

TEST_F(ClientTest, ConnectTimeoutEndsAConnectionThatNeverCompletes) {
  // A listener that never accepts, its backlog filled: further handshakes go unanswered.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), len), 0);
  ASSERT_EQ(listen(listener, 0), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&addr), len);
    fillers.push_back(fd);
  }
  ClientOptions o;
  o.connect_timeout = std::chrono::milliseconds(300);
  std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";
  auto started = std::chrono::steady_clock::now();
  auto r = fetch(url, o);
  auto waited = std::chrono::steady_clock::now() - started;
  for (int fd : fillers) close(fd);
  close(listener);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "error sending request for url (" + url + ")");
  EXPECT_LT(waited, std::chrono::seconds(5));  // ended by the limit, not by the system
}

class TlsTest : public ClientTest {
 protected:
  static LocalServer& tls_server() {
    static LocalServer s(orvel::test::make_test_certificate());
    return s;
  }
};

TEST_F(TlsTest, CertificateOutsideTheBuiltInSetIsRefused) {
  auto tls = orvel::test::make_test_certificate();
  // Neither OpenSSL's nor curl's environment can add the certificate to the trust set.
  ScopedEnv ssl_file("SSL_CERT_FILE", tls.cert);
  ScopedEnv curl_bundle("CURL_CA_BUNDLE", tls.cert);
  auto r = fetch(tls_server().url("/echo"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(),
            "error sending request for url (" + tls_server().url("/echo") + ")");
  EXPECT_NE(r.error().cause.find("certificate"), std::string::npos) << r.error().cause;
}

TEST_F(TlsTest, ClientOffersH2ThenHttp11OverTls12And13Only) {
  LocalServer hello(std::nullopt, LocalServer::Mode::Hello);
  std::string url = "https://127.0.0.1:" + std::to_string(hello.port()) + "/";
  auto r = fetch(url);  // the server hangs up after reading the greeting
  EXPECT_FALSE(r);
  EXPECT_EQ(hello.next_line(), "ALPN h2,http/1.1");
  EXPECT_EQ(hello.next_line(), "VERSIONS 0304,0303");
}

TEST_F(TlsTest, TrustedCertificateServesOverTls) {
  ClientOptions o;
  o.trust_override_pem = orvel::test::read_file(orvel::test::make_test_certificate().cert);
  auto seen = fetch(tls_server().url("/echo"), o);
  ASSERT_TRUE(seen) << seen.error().to_string() << " " << seen.error().cause;
  EXPECT_EQ(*seen, "GET /echo HTTP/1.1\nHost: 127.0.0.1:" + std::to_string(tls_server().port()) +
                       "\naccept: */*\n");
}

TEST_F(ClientTest, EnvironmentProxyCarriesBasicCredentials) {
  LocalServer proxy(std::nullopt, LocalServer::Mode::Proxy);
  ScopedEnv http("HTTP_PROXY", "http://us%3Aer:p%40ss@127.0.0.1:" + std::to_string(proxy.port()));
  auto seen = fetch(server().url("/echo"));
  ASSERT_TRUE(seen) << seen.error().to_string();
  EXPECT_EQ(*seen, "PROXY\nGET " + server().url("/echo") +
                       " HTTP/1.1\nHost: 127.0.0.1:" + std::to_string(server().port()) +
                       "\nProxy-Authorization: Basic dXM6ZXI6cEBzcw==\naccept: */*\n");
}

TEST_F(ClientTest, NoProxyBypassAndRequestMethodGoDirect) {
  LocalServer proxy(std::nullopt, LocalServer::Mode::Proxy);
  ScopedEnv all("ALL_PROXY", "127.0.0.1:" + std::to_string(proxy.port()));
  EXPECT_EQ(body_or_error(server().url("/status/200?body=direct")).substr(0, 5), "PROXY");
  {
    ScopedEnv bypass("NO_PROXY", "example.com, 127.0.0.0/8");
    EXPECT_EQ(body_or_error(server().url("/status/200?body=direct")), "direct");
  }
  {
    ScopedEnv cgi("REQUEST_METHOD", "GET");
    EXPECT_EQ(body_or_error(server().url("/status/200?body=direct")), "direct");
  }
}

TEST_F(TlsTest, HttpsGoesThroughTheProxyTunnel) {
  LocalServer proxy(std::nullopt, LocalServer::Mode::Proxy);
  ScopedEnv https("HTTPS_PROXY", "http://127.0.0.1:" + std::to_string(proxy.port()));
  ScopedEnv http("HTTP_PROXY", "http://127.0.0.1:1");  // not for https URLs
  ClientOptions o;
  o.trust_override_pem = orvel::test::read_file(orvel::test::make_test_certificate().cert);
  auto seen = fetch(tls_server().url("/echo"), o);
  ASSERT_TRUE(seen) << seen.error().to_string() << " " << seen.error().cause;
  EXPECT_EQ(seen->substr(0, 14), "GET /echo HTTP");  // the origin server answered, tunnelled
}

// A proxy reached over TLS is checked against the client's trust set too: trusted, the request
// goes through its tunnel; with the built-in roots alone, the proxy is refused.
TEST_F(TlsTest, ProxyReachedOverTlsIsCheckedAgainstTheTrustSet) {
  LocalServer proxy(orvel::test::make_test_certificate(), LocalServer::Mode::Proxy);
  ScopedEnv https("HTTPS_PROXY", "https://127.0.0.1:" + std::to_string(proxy.port()));
  ClientOptions o;
  o.trust_override_pem = orvel::test::read_file(orvel::test::make_test_certificate().cert);
  auto seen = fetch(tls_server().url("/echo"), o);
  ASSERT_TRUE(seen) << seen.error().to_string() << " " << seen.error().cause;
  EXPECT_EQ(seen->substr(0, 14), "GET /echo HTTP");

  auto refused = fetch(tls_server().url("/echo"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::Request);
}

}  // namespace
}  // namespace orvel::http
