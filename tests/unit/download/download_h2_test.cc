// download_file over HTTP/2: nghttpd answers nothing but h2 over TLS, so a stored file proves
// the protocol. The client trusts the test's own certificate in place of the built-in roots.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/unit/download/download_call.h"
#include "tests/unit/http/support/h2_server.h"
#include "tests/unit/http/support/test_server.h"

namespace orvel::program {
namespace {

using orvel::Json;
namespace t = orvel::test;

std::string download(const Json& args, const std::string& trust_pem) {
  orvel::http::ClientOptions options;
  options.trust_override_pem = trust_pem;
  return download_answer(download_call(args), std::move(options));
}

TEST(DownloadFileHttp2, StoresABodyServedOverHttp2) {
  if (!t::have_nghttpd()) GTEST_SKIP() << "nghttpd (nghttp2-server) is missing";
  t::ScopedNoProxies no_proxies;
  t::TempDir root, out;
  std::string data(1 << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 % 256);
  std::ofstream(root.file("video.bin"), std::ios::binary) << data;
  const auto tls = t::make_test_certificate();
  t::H2Server h2(root.path(), tls);
  ASSERT_TRUE(h2.up());

  auto stored = download({{"url", h2.url("/video.bin")}, {"path", out.file("v.bin")}},
                         t::read_file(tls.cert));
  EXPECT_EQ(stored, "null");
  EXPECT_EQ(t::read_file(out.file("v.bin")), data);

  auto missing =
      download({{"url", h2.url("/none")}, {"path", out.file("n.bin")}}, t::read_file(tls.cert));
  EXPECT_EQ(missing, Json("HTTP 状态码错误: 404 Not Found").dump());
  EXPECT_FALSE(t::exists(out.file("n.bin")));
}

}  // namespace
}  // namespace orvel::program
