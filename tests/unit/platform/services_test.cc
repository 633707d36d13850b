/*
 * Starts real shell scripts through spawn_detached and judges the launch by what they leave on
 * disk and in /proc. Each script writes into a temporary directory and the test polls for the
 * result, since the program runs on its own after the call returns. Launches that cannot happen
 * must instead come back as an error with the system's text and number.
 */
#include "shell/platform/gtk/services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace orvel::platform::gtk {
namespace {

TEST(SpawnDetached, MissingProgramIsAnError) {
  auto started = spawn_detached({"orvel-no-such-program-here", "x"});
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), "No such file or directory (os error 2)");
  // An empty argument list names no program and gives the same error as a missing one.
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
    // The inner scope closes the file before it is run: Linux refuses to execute a file still open
    // for writing.
    std::ofstream script(dir / "record");
    script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << marker.string() << "'\n";
  }
  std::filesystem::permissions(dir / "record", std::filesystem::perms::owner_all);
  ASSERT_TRUE(spawn_detached({(dir / "record").string(), "剪映 $HOME ; x"}).has_value());
  std::string got;
  // Waits up to 100 x 20 ms, about two seconds. The shell creates the marker empty before printf
  // fills it, so the loop tests the content, not the file's existence.
  for (int i = 0; i < 100 && got.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(marker);
    std::getline(in, got);
  }
  EXPECT_EQ(got, "剪映 $HOME ; x");  // one argument, no shell in between
  std::filesystem::remove_all(dir);
}

// A program that writes down how it was started: its arguments (each ended by a NUL byte), its
// /proc stat line, where its standard streams lead and which descriptors it holds.
struct Recorder {
  std::filesystem::path dir;
  Recorder() {
    // mkdtemp overwrites the X characters in place, so the name must be a writable array.
    char name[] = "/tmp/orvel-spawn-XXXXXX";
    dir = ::mkdtemp(name);
    std::ofstream script(dir / "record");
    const std::string d = dir.string();
    // The done file is written last, so once it exists the other records are complete. $$ remains
    // the script's own process ID even inside $(...), so readlink inspects the script's streams
    // and not those of the substitution, whose output is a pipe.
    script << "#!/bin/sh\n"
           << "printf '%s\\0' \"$@\" > '" << d << "/args'\n"
           << "cat /proc/$$/stat > '" << d << "/stat'\n"
           << "s0=$(readlink /proc/$$/fd/0) s1=$(readlink /proc/$$/fd/1) "
           << "s2=$(readlink /proc/$$/fd/2)\n"
           << "printf '%s\\n' \"$s0\" \"$s1\" \"$s2\" > '" << d << "/streams'\n"
           << "ls /proc/$$/fd > '" << d << "/fds'\n"
           << ": > '" << d << "/done'\n";
    script.close();
    std::filesystem::permissions(dir / "record", std::filesystem::perms::owner_all);
  }
  ~Recorder() { std::filesystem::remove_all(dir); }
  std::string program() const { return (dir / "record").string(); }
  // Gives up after 250 x 20 ms, about five seconds.
  bool wait_done() const {
    for (int i = 0; i < 250; ++i) {
      if (std::filesystem::exists(dir / "done")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Reads the whole file, NUL bytes included; a missing file gives an empty string.
  std::string read(const char* name) const {
    std::ifstream in(dir / name);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST(SpawnDetached, RunsDetachedWithExactlyItsArguments) {
  // Both ends stay open here until the script has recorded its descriptors, so they would show up
  // in its list if the launch passed them on.
  int inherited[2];
  ASSERT_EQ(::pipe(inherited), 0);  // without close-on-exec
  Recorder recorder;
  const std::vector<std::string> args = {"剪映 $HOME ; x", "", "--", "a\nb"};
  std::vector<std::string> argv = {recorder.program()};
  argv.insert(argv.end(), args.begin(), args.end());
  ASSERT_TRUE(spawn_detached(argv).has_value());
  ASSERT_TRUE(recorder.wait_done());
  ::close(inherited[0]);
  ::close(inherited[1]);

  // The NUL endings keep argument boundaries visible: the empty argument is a lone NUL byte, and
  // the newline in the last one splits nothing.
  std::string expected;
  for (const auto& a : args) expected.append(a).push_back('\0');
  EXPECT_EQ(recorder.read("args"), expected);  // as given, one by one, no shell in between

  // /proc/PID/stat after the name in parentheses: state, parent, group, session.
  const std::string stat = recorder.read("stat");
  // The name may itself hold spaces or parentheses, so parsing starts after the last one: in "123
  // (record) S 1 123 123", skipping two characters lands on S.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  char state = 0;
  pid_t parent = 0, group = 0, session = 0;
  fields >> state >> parent >> group >> session;
  // The line begins with the process ID, and stoi stops at the space after it.
  const pid_t child = std::stoi(stat);
  EXPECT_EQ(session, child) << stat;  // the leader of a session of its own
  EXPECT_EQ(group, child) << stat;
  EXPECT_NE(session, ::getsid(0));
  EXPECT_EQ(recorder.read("streams"), "/dev/null\n/dev/null\n/dev/null\n");
  std::istringstream fds(recorder.read("fds"));
  for (int fd = 0; fds >> fd;) {
    EXPECT_NE(fd, inherited[0]);
    EXPECT_NE(fd, inherited[1]);
  }

  // Once it has ended, nothing of it stays behind (no zombie waiting to be collected).
  const auto entry = std::filesystem::path("/proc") / std::to_string(child);
  // A zombie keeps its /proc entry until it is collected, so the entry vanishing shows both. The
  // script may still be exiting after writing done, hence the polling.
  bool gone = false;
  for (int i = 0; i < 250 && !gone; ++i) {
    gone = !std::filesystem::exists(entry);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(gone) << "still in /proc: " << entry;
}

TEST(SpawnDetached, AnArgumentHoldingANulByteIsRefused) {
  Recorder recorder;
  // Nine bytes long, but a C string would end after "abc". The cases below put the NUL in the
  // first argument, a later one and the program path, which cut short would name the real script.
  const std::string cut = std::string("abc") + '\0' + "-evil";
  const std::vector<std::vector<std::string>> refused = {
      {recorder.program(), cut},
      {recorder.program(), "x", cut},
      {recorder.program() + std::string(1, '\0') + "x", "x"},
  };
  for (const auto& argv : refused) {
    auto started = spawn_detached(argv);
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error(), "Invalid argument (os error 22)");
  }
  // A start that goes ahead is recorded; the refused ones never were.
  ASSERT_TRUE(spawn_detached({recorder.program(), "ok"}).has_value());
  ASSERT_TRUE(recorder.wait_done());
  EXPECT_EQ(recorder.read("args"), std::string("ok") + '\0');
}

}  // namespace
}  // namespace orvel::platform::gtk
