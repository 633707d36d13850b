// HTTP/2 for real: Debian's nghttpd (h2 only, over TLS) serves a folder on loopback, and the
// client that fetch and download_file share reads a response head and a streamed body from it.
// nghttpd speaks nothing but HTTP/2, so an answer at all proves the protocol.
#include <gtest/gtest.h>

#include <fstream>

#include "shell/support/http/client.h"
#include "tests/unit/http/support/h2_server.h"
#include "tests/unit/http/support/test_server.h"

namespace orvel::http {
namespace {

using test::H2Server;

TEST(Http2, HeadAndStreamedBodyFromAnH2OnlyServer) {
  if (!test::have_nghttpd()) GTEST_SKIP() << "nghttpd (nghttp2-server) is not installed";
  test::ScopedEnv no_proxy("HTTPS_PROXY", std::nullopt), no_all("ALL_PROXY", std::nullopt);
  test::TempDir root;
  std::string body(300000, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i % 251);
  std::ofstream(root.file("big.bin"), std::ios::binary) << body;
  auto tls = test::make_test_certificate();
  H2Server server(root.path(), tls);
  ASSERT_TRUE(server.up());

  ClientOptions options;
  options.trust_override_pem = test::read_file(tls.cert);
  auto client = HttpClient::create(std::move(options));
  ASSERT_TRUE(client);
  auto response = client->get(server.url("/big.bin")).send();
  ASSERT_TRUE(response) << response.error().to_string() << " " << response.error().cause;
  EXPECT_EQ(response->status(), 200);
  bool nghttpd_answered = false;
  for (const auto& h : response->headers()) {
    nghttpd_answered |= h.name == "server" && h.value.starts_with("nghttpd");
  }
  EXPECT_TRUE(nghttpd_answered);
  std::string got;
  for (;;) {
    auto piece = response->next_chunk();
    ASSERT_TRUE(piece) << piece.error().to_string();
    if (!*piece) break;
    got.append((*piece)->begin(), (*piece)->end());
  }
  EXPECT_EQ(got, body);
}

}  // namespace
}  // namespace orvel::http
