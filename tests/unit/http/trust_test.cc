#include "shell/support/http/trust.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvel::http {
namespace {

std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(TrustRoots, EmbeddedSetMatchesItsGeneratedCount) {
  std::string_view pem = trust_roots_pem();
  EXPECT_EQ(count(pem, "-----BEGIN CERTIFICATE-----"), kTrustRootCount);
  EXPECT_EQ(count(pem, "-----END CERTIFICATE-----"), kTrustRootCount);
  EXPECT_GT(kTrustRootCount, 100u);  // a public web root set, not a stray file
}

TEST(TrustRoots, OneRootPerCertificateFileOfTheBuildMachine) {
  const std::filesystem::path dir = "/usr/share/ca-certificates/mozilla";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no " << dir;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".crt") ++files;
  }
  EXPECT_EQ(files, kTrustRootCount);
}

}  // namespace
}  // namespace orvel::http
