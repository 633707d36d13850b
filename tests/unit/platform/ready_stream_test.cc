// The stream scheme answers are handed to WebKit in, read as WebKit reads one: asynchronously,
// a buffer at a time, each read started from the previous one's callback until a read returns
// nothing.
#include "shell/platform/gtk/ready_stream.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvel::platform::gtk {
namespace {

constexpr std::size_t kBuffer = 8192;  // WebKit's read size

std::vector<std::uint8_t> pattern(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i * 131u) ^ (i >> 8));
  return v;
}

GInputStream* stream_over(const std::vector<std::uint8_t>& data) {
  GBytes* bytes = g_bytes_new(data.data(), data.size());
  GInputStream* s = ready_stream_new(bytes);
  g_bytes_unref(bytes);
  return s;
}

struct Reader {
  GInputStream* stream = nullptr;
  std::uint8_t buffer[kBuffer];
  std::vector<std::uint8_t> got;
  int depth = 0;  // reads whose callbacks are running, one inside the other
  int deepest = 0;
  bool drop_at_end = false;  // the reader lets go of the stream in the callback of the end
  int turns = 0;             // main-loop iterations the reading took
  bool done = false;
  std::string error;
};

void start_read(Reader* r, GCancellable* cancellable = nullptr);

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  auto* r = static_cast<Reader*>(data);
  ++r->depth;
  r->deepest = std::max(r->deepest, r->depth);
  GError* error = nullptr;
  const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
  if (n < 0) {
    r->error = error->message;
    g_error_free(error);
    r->done = true;
  } else if (n == 0) {
    r->done = true;
    if (r->drop_at_end) g_object_unref(source);
  } else {
    r->got.insert(r->got.end(), r->buffer, r->buffer + n);
    start_read(r);
  }
  --r->depth;
}

void start_read(Reader* r, GCancellable* cancellable) {
  g_input_stream_read_async(r->stream, r->buffer, sizeof r->buffer, G_PRIORITY_DEFAULT, cancellable,
                            on_read, r);
}

void run_until_done(Reader& r) {
  while (!r.done && r.turns < 100000) {
    g_main_context_iteration(nullptr, TRUE);
    ++r.turns;
  }
}

TEST(ReadyStream, GivesEveryByteInOrderAndAnAnswerThatFitsOneReadAtOnce) {
  struct Case {
    std::size_t size;
    bool at_once;  // read whole before the first read_async returns
  } cases[] = {
      {0, true},
      {1, true},
      {kBuffer - 1, true},
      {kBuffer, true},
      {kBuffer + 1, false},
      {3 * kBuffer + 5, false},
      {1024 * 1024, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const auto data = pattern(c.size);
    Reader r;
    r.stream = stream_over(data);
    start_read(&r);
    EXPECT_EQ(r.done, c.at_once);
    run_until_done(r);
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.got, data);
    // The last piece and the end complete inside the callback that asked for the last piece;
    // each read before them completes on a turn of its own, so no body nests deeper.
    EXPECT_LE(r.deepest, c.at_once ? 2 : 3);
    EXPECT_EQ(r.turns, c.at_once ? 0 : static_cast<int>((c.size - 1) / kBuffer));
    g_object_unref(r.stream);
  }
}

TEST(ReadyStream, ACancelledReadEndsWithTheCancellationOnALaterTurn) {
  const auto data = pattern(100);
  Reader r;
  r.stream = stream_over(data);
  GCancellable* cancellable = g_cancellable_new();
  g_cancellable_cancel(cancellable);
  start_read(&r, cancellable);
  EXPECT_FALSE(r.done);
  run_until_done(r);
  EXPECT_TRUE(r.done);
  EXPECT_NE(r.error, "");
  EXPECT_TRUE(r.got.empty());
  g_object_unref(cancellable);
  g_object_unref(r.stream);
}

TEST(ReadyStream, ReadsWithoutTheMainLoopToo) {
  const auto data = pattern(3 * kBuffer + 7);
  GInputStream* s = stream_over(data);
  std::vector<std::uint8_t> got(data.size() + 10);
  gsize n = 0;
  ASSERT_TRUE(g_input_stream_read_all(s, got.data(), got.size(), &n, nullptr, nullptr));
  got.resize(n);
  EXPECT_EQ(got, data);
  g_object_unref(s);
}

// WebKit lets go of the stream when it has read the end, inside that read's callback, which
// here runs inside the reads that started it: the stream goes once they have all returned.
TEST(ReadyStream, GoesWhenItsReaderLetsGoInTheCallbackOfTheEnd) {
  for (const std::size_t size : {std::size_t{10}, 2 * kBuffer}) {
    SCOPED_TRACE(size);
    const auto data = pattern(size);
    Reader r;
    r.stream = stream_over(data);
    r.drop_at_end = true;
    GInputStream* watched = r.stream;
    g_object_add_weak_pointer(G_OBJECT(watched), reinterpret_cast<gpointer*>(&watched));
    start_read(&r);
    run_until_done(r);
    EXPECT_EQ(r.got, data);
    EXPECT_EQ(watched, nullptr);
  }
}

}  // namespace
}  // namespace orvel::platform::gtk
