/*
 * Checks the clipboard's fixed texts, its queue and its page commands. The queue is driven
 * directly with callbacks, while the command tests go through the fixture's call() and compare the
 * answers with what the headless platform holds. Within a test the calls build on one another,
 * since the platform keeps its clipboard between them: a write replaces the earlier content, and
 * reading a kind that is not there answers with a text.
 */
#include <gtest/gtest.h>

#include "shell/commands/image/image.h"
#include "shell/plugins/clipboard/clipboard_texts.h"
#include "shell/plugins/clipboard/operation_queue.h"
#include "shell/plugins/plugins.h"
#include "tests/unit/plugins/plugin_fixture.h"

namespace orvel {
namespace {

const std::string kMissing(clipboard::kContentNotAvailable);
const std::string kConversion(clipboard::kConversionFailure);

TEST(ClipboardTexts, ExactlyAsThePageSeesThem) {
  EXPECT_EQ(kMissing.size(), 92u);
  EXPECT_EQ(kMissing,
            "The clipboard contents were not available in the requested format or the clipboard "
            "is empty.");
  EXPECT_EQ(clipboard::html_document("<b>x</b>"),
            "<html><head><meta http-equiv=\"content-type\" content=\"text/html; "
            "charset=utf-8\"></head><body><b>x</b></body></html>");
}

TEST(ClipboardQueue, OneOperationAtATime) {
  auto queue = std::make_shared<clipboard::OperationQueue>();
  std::vector<std::string> log;
  // Keeps the first operation's done alive after its callback returns, which holds the queue: the
  // other three are accepted but do not run until held() is called.
  clipboard::OperationQueue::Done held;
  queue->run([&](auto done) {
    log.push_back("read starts");
    held = std::move(done);  // answers later
  });
  queue->run([&](auto done) {
    log.push_back("write");
    done();
  });
  // The unnamed done is destroyed when this callback returns, and that counts as finishing;
  // otherwise the queue would stay blocked.
  queue->run([&](auto) { log.push_back("dropped its done"); });
  queue->run([&](auto done) {
    log.push_back("last");
    done();
  });
  EXPECT_EQ(log, std::vector<std::string>{"read starts"});
  held();
  held();  // a second call changes nothing
  EXPECT_EQ(log, (std::vector<std::string>{"read starts", "write", "dropped its done", "last"}));
}

class Clipboard : public test::PluginTest {
 public:
  void SetUp() override { use(create_clipboard_plugin()); }
};

TEST_F(Clipboard, TextRoundTripAndMissingKinds) {
  EXPECT_EQ(call("read_text").value, kMissing);
  EXPECT_EQ(call("write_text", {{"text", "剪映 clip"}, {"label", "ignored"}}).value, Json(nullptr));
  EXPECT_EQ(call("read_text").value, "剪映 clip");
  EXPECT_EQ(call("read_image").value, kMissing);
  EXPECT_EQ(call("clear").value, Json(nullptr));
  EXPECT_EQ(call("read_text").value, kMissing);
  EXPECT_EQ(call("write_text", Json::object()).value,
            "invalid args `text` for command `write_text`: command write_text missing required "
            "key text");
}

TEST_F(Clipboard, HtmlIsWrappedAndItsPlainTextOnlyWithAltText) {
  EXPECT_TRUE(call("write_html", {{"html", "<i>a</i>"}, {"altText", "a"}}).ok);
  EXPECT_EQ(platform_.clipboard_html(), clipboard::html_document("<i>a</i>"));
  EXPECT_EQ(call("read_text").value, "a");
  // Without altText the earlier plain text "a" must go too, so read_text finds nothing.
  EXPECT_TRUE(call("write_html", {{"html", "<i>b</i>"}}).ok);
  EXPECT_EQ(platform_.clipboard_html(), clipboard::html_document("<i>b</i>"));
  EXPECT_EQ(call("read_text").value, kMissing);
}

TEST_F(Clipboard, ImagesThroughHandlesAndPixels) {
  // Two pixels in one row at four bytes each: 2 x 1 x 4 = 8 bytes.
  const Bytes pixels = {1, 2, 3, 255, 4, 5, 6, 128};
  EXPECT_EQ(call("write_image", {{"image", {{"rgba", pixels}, {"width", 2}, {"height", 1}}}}).value,
            Json(nullptr));
  ASSERT_TRUE(platform_.clipboard_image().has_value());
  EXPECT_EQ(platform_.clipboard_image()->rgba, pixels);
  EXPECT_EQ(call("read_text").value, kMissing);

  auto read = call("read_image");
  ASSERT_TRUE(read.ok) << read.value;
  // read_image answers with a resource id, and the pixels are looked up in the handles of the
  // calling web view.
  auto image = shell_->webview_handles(view_)->get<Image>(read.value.get<Rid>());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 2u);
  EXPECT_EQ(image->height, 1u);
  EXPECT_EQ(image->rgba, pixels);

  // Cleared first, so the pixels found below can only come from the write by id.
  ASSERT_TRUE(call("clear").ok);
  EXPECT_EQ(call("write_image", {{"image", read.value}}).value, Json(nullptr));  // by its rid
  EXPECT_EQ(platform_.clipboard_image()->rgba, pixels);

  EXPECT_EQ(call("write_image", {{"image", 7}}).value, "The resource id 7 is invalid.");
  // A 1 x 1 image needs four bytes, and three are given.
  EXPECT_EQ(
      call("write_image", {{"image", {{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}}}}).value,
      kConversion);
  platform_.offer_undecodable_image();
  EXPECT_EQ(call("read_image").value, kConversion);
}

}  // namespace
}  // namespace orvel
