#include "shell/platform/gtk/services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace orvel::platform::gtk {
namespace {

TEST(SpawnDetached, MissingProgramIsAnError) {
  auto started = spawn_detached({"orvel-no-such-program-here", "x"});
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), "No such file or directory (os error 2)");
  EXPECT_EQ(spawn_detached({}).error(), "No such file or directory (os error 2)");
  EXPECT_EQ(spawn_detached({"/nonexistent/orvel-program", "x"}).error(),
            "No such file or directory (os error 2)");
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
  ASSERT_TRUE(spawn_detached({(dir / "record").string(), "剪映 $HOME ; x"}).has_value());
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
