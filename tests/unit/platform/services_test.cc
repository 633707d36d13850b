#include "shell/platform/gtk/services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace orvel::platform::gtk {
namespace {

TEST(ToUri, PathsBecomeFileUrisAndUrlsStay) {
  EXPECT_EQ(to_uri("/tmp/a b/c.txt").value(), "file:///tmp/a%20b/c.txt");
  EXPECT_EQ(to_uri("https://x.test/q?a=1").value(), "https://x.test/q?a=1");
  EXPECT_EQ(to_uri("mailto:a@b.c").value(), "mailto:a@b.c");
  const std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(to_uri("rel/../x").value(), to_uri(cwd + "/x").value());
}

TEST(SpawnDetached, MissingProgramIsAnError) {
  auto started = spawn_detached("orvel-no-such-program-here", "x");
  ASSERT_FALSE(started.has_value());
  EXPECT_NE(started.error().find("orvel-no-such-program-here"), std::string::npos);
}

TEST(SpawnDetached, StartsTheProgramWithItsArgument) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("orvel-spawn-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto marker = dir / "argument";
  {
    std::ofstream script(dir / "record");
    script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << marker.string() << "'\n";
  }
  std::filesystem::permissions(dir / "record", std::filesystem::perms::owner_all);
  ASSERT_TRUE(spawn_detached((dir / "record").string(), "剪映 $HOME ; x").has_value());
  std::string got;
  for (int i = 0; i < 100 && got.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(marker);
    std::getline(in, got);
  }
  EXPECT_EQ(got, "剪映 $HOME ; x");  // one argument, no shell in between
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orvel::platform::gtk
