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

// Every client checks against one parsed store of the built-in roots: no connection parses (or
// holds a copy of) the roots of its own.
TEST(TrustRoots, OneParsedStoreOfTheBuiltInRootsForEveryClient) {
  const TrustStore& store = built_in_trust_store();
  ASSERT_TRUE(store);
  EXPECT_EQ(trust_store_size(store), kTrustRootCount);
  EXPECT_EQ(built_in_trust_store().get(), store.get());
  EXPECT_FALSE(trust_store_from_pem("no certificate here"));
}

}  // namespace
}  // namespace orvel::http
