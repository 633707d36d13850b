// The file-system commands as the page calls them, on the program's own access tables: the main
// thread never waits on a file, reads stay within their bounds, and a tree is removed off the
// main thread.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "shell/plugins/fs/bounded_read.h"
#include "shell/plugins/fs/line_reader.h"
#include "shell/plugins/plugins.h"
#include "tests/unit/plugins/plugin_fixture.h"

namespace orvel {
namespace {

namespace stdfs = std::filesystem;

// Releases a call stuck opening a FIFO: after the delay it opens the FIFO's other end (read and
// write at once, which never waits), so the stuck open returns and the test fails instead of
// hanging. The other end stays open until the watchdog goes.
class FifoWatchdog {
 public:
  FifoWatchdog(std::string fifo, std::chrono::milliseconds delay)
      : thread_([this, fifo = std::move(fifo), delay] {
          std::unique_lock lock(lock_);
          if (done_.wait_for(lock, delay, [this] { return finished_; })) return;
          fired_ = true;
          other_end_ = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        }) {}
  ~FifoWatchdog() {
    {
      std::lock_guard lock(lock_);
      finished_ = true;
    }
    done_.notify_all();
    thread_.join();
    if (other_end_ >= 0) ::close(other_end_);
  }
  bool fired() const { return fired_; }

 private:
  std::mutex lock_;
  std::condition_variable done_;
  bool finished_ = false;
  std::atomic<bool> fired_ = false;
  int other_end_ = -1;
  std::thread thread_;
};

class FsCommands : public test::PluginTest {
 public:
  void SetUp() override {
    use(create_fs_plugin());
    std::string tmpl = (stdfs::temp_directory_path() / "fs-commands-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = stdfs::canonical(tmpl).string();
  }
  void TearDown() override { stdfs::remove_all(root_); }

  std::string fifo() {
    const std::string path = root_ + "/fifo";
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
  }

  // Starts a call that runs on the main thread, with a watchdog on the FIFO: the answer must be
  // there without anyone opening the FIFO's other end.
  test::PageAnswer call_without_waiting(const std::string& command, Json args,
                                        const std::string& fifo) {
    FifoWatchdog watchdog(fifo, std::chrono::seconds(2));
    start(command, std::move(args));
    EXPECT_FALSE(watchdog.fired()) << command << " waited for the FIFO's other end";
    EXPECT_TRUE(answered()) << command << " runs on the main thread and answers at once";
    auto got = answer();
    return got ? *got : test::PageAnswer{};
  }

  std::string root_;
};

TEST_F(FsCommands, CreateDoesNotWaitForAFifosReader) {
  const std::string path = fifo();
  const auto got = call_without_waiting("create", {{"path", path}}, path);
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.value, "failed to create file at path: " + path +
                           " with error: No such device or address (os error 6)");
}

TEST_F(FsCommands, ReadingLinesDoesNotWaitForAFifosWriter) {
  const std::string path = fifo();
  const auto opened = call_without_waiting("read_text_file_lines", {{"path", path}}, path);
  ASSERT_TRUE(opened.ok) << opened.value;
  ASSERT_TRUE(opened.value.is_number_unsigned());
  // No writer: the end of the file, after which the handle is gone.
  const Json rid = opened.value;
  EXPECT_EQ(call("read_text_file_lines_next", {{"rid", rid}}).value, Json::array({1}));
  EXPECT_EQ(call("read_text_file_lines_next", {{"rid", rid}}).value,
            "The resource id " + rid.dump() + " is invalid.");
}

TEST_F(FsCommands, AFifoWithItsOtherEndOpenStillWorks) {
  // With a reader present, create opens the FIFO and `write` reaches the reader.
  const std::string path = fifo();
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const auto created = call("create", {{"path", path}});
  ASSERT_TRUE(created.ok) << created.value;
  const auto written = call("write", {{"rid", created.value}, {"data", {7, 8, 9}}});
  EXPECT_EQ(written.value, 3);
  std::uint8_t got[4] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 3);
  EXPECT_EQ(got[2], 9);
  ::close(reader);
}

TEST_F(FsCommands, ReadingDevZeroStopsAtTheLimit) {
  const auto got = call("read_file", {{"path", "/dev/zero"}});
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.value,
            "failed to read file as text at path: /dev/zero with error: the file has "
            "no size and gives more than " +
                std::to_string(fs::kSizelessReadLimit) + " bytes, the most read from such a file");
}

TEST_F(FsCommands, ALineThatNeverEndsStopsAtTheLineLimit) {
  const auto opened = call("read_text_file_lines", {{"path", "/dev/zero"}});
  ASSERT_TRUE(opened.ok) << opened.value;
  const Json rid = opened.value;
  EXPECT_EQ(
      call("read_text_file_lines_next", {{"rid", rid}}).value,
      "failed to read line from file with error: " + fs::line_too_long_text(fs::kMaxLineBytes));
  // The reader is closed with its line.
  EXPECT_EQ(call("read_text_file_lines_next", {{"rid", rid}}).value,
            "The resource id " + rid.dump() + " is invalid.");
}

TEST_F(FsCommands, ATreeIsRemovedOffTheMainThread) {
  const std::string tree = root_ + "/tree";
  for (int d = 0; d < 5; ++d) {
    stdfs::create_directories(tree + "/d" + std::to_string(d) + "/inner");
    for (int f = 0; f < 20; ++f)
      std::ofstream(tree + "/d" + std::to_string(d) + "/f" + std::to_string(f)) << f;
  }
  std::ofstream(root_ + "/kept") << "k";
  stdfs::create_directory_symlink(root_, tree + "/link-out");

  const auto busy = call("remove", {{"path", tree}});
  EXPECT_EQ(busy.value,
            "failed to remove path: " + tree + " with error: Directory not empty (os error 39)");
  EXPECT_EQ(busy.thread, std::this_thread::get_id());

  const auto removed = call("remove", {{"path", tree}, {"options", {{"recursive", true}}}});
  EXPECT_TRUE(removed.ok) << removed.value;
  EXPECT_EQ(removed.value, nullptr);
  EXPECT_NE(removed.thread, std::this_thread::get_id());
  EXPECT_FALSE(stdfs::exists(tree));
  EXPECT_TRUE(stdfs::exists(root_ + "/kept"));  // the link was removed, not what it points to

  // A file, recursive or not, is still removed at once.
  const auto file = call("remove", {{"path", root_ + "/kept"}, {"options", {{"recursive", true}}}});
  EXPECT_EQ(file.value, nullptr);
  EXPECT_EQ(file.thread, std::this_thread::get_id());
}

}  // namespace
}  // namespace orvel
