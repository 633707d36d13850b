/*
 * Drives the image commands through the command harness, along with the resources part's close
 * command and the reader that turns a JSON argument into an image. A call settles with an ok flag,
 * a value and its text, and an error arrives as a string in that same value. Later calls know an
 * image only by the id that new answered, so tests pass it back as rid. The last test bypasses the
 * harness and uses a handle table of its own.
 */
#include "shell/commands/image/image.h"

#include <gtest/gtest.h>

#include "shell/commands/image/image_commands.h"
#include "shell/commands/resources/resources_commands.h"
#include "tests/unit/commands/command_harness.h"

namespace orvel {
namespace {

using test::CommandHarness;
using test::Settled;

class ImageCommands : public ::testing::Test {
 protected:
  Settled image(std::string_view name, Json body = Json::object()) {
    return h.call(*images, name, std::move(body));
  }
  Settled close(Json rid) { return h.call(*resources, "close", {{"rid", rid}}); }

  CommandHarness h;
  PluginPtr images = create_image_part();
  PluginPtr resources = create_resources_part();
};

TEST_F(ImageCommands, NewRgbaSizeRoundTrip) {
  const Json pixels = {1, 2, 3, 4, 250, 251, 252, 253};
  auto made = image("new", {{"rgba", pixels}, {"width", 2}, {"height", 1}});
  ASSERT_TRUE(made.ok) << made.value;
  ASSERT_TRUE(made.value.is_number_unsigned());
  EXPECT_EQ(image("rgba", {{"rid", made.value}}).value, pixels);
  auto size = image("size", {{"rid", made.value}});
  EXPECT_TRUE(size.ok);
  EXPECT_EQ(size.text, R"({"width":2,"height":1})");
}

// The length of rgba is not checked: what was stored is what comes back, nothing more.
TEST_F(ImageCommands, AShortRgbaIsAnsweredAsStored) {
  // At four bytes per pixel a 1000 by 1000 image would take 4,000,000 bytes, yet lengths of 0, 1
  // and 3 are accepted and come back unchanged.
  for (const Json& pixels : {Json::array(), Json{9}, Json{1, 2, 3}}) {
    auto made = image("new", {{"rgba", pixels}, {"width", 1000}, {"height", 1000}});
    ASSERT_TRUE(made.ok);
    EXPECT_EQ(image("rgba", {{"rid", made.value}}).value, pixels);
    EXPECT_EQ(image("size", {{"rid", made.value}}).value,
              (Json{{"width", 1000}, {"height", 1000}}));
  }
}

TEST_F(ImageCommands, BadHandlesAndArguments) {
  // This id is present in the view's table but holds a string instead of an image. The commands
  // must answer it with the same text as an unknown id.
  const Rid other = h.shell_->webview_handles(h.view_)->add(std::make_shared<std::string>("x"));
  const std::string other_text = "The resource id " + std::to_string(other) + " is invalid.";
  struct Case {
    std::string_view command;
    Json body;
    std::string error;
  };
  const Case cases[] = {
      {"rgba", {{"rid", other}}, other_text},
      {"size", {{"rid", other}}, other_text},
      {"rgba", {{"rid", 7}}, "The resource id 7 is invalid."},
      {"rgba", Json::object(),
       "invalid args `rid` for command `rgba`: command rgba missing required key rid"},
      {"new",
       {{"rgba", {1, 256}}, {"width", 1}, {"height", 1}},
       "invalid args `rgba` for command `new`: invalid value: integer `256`, expected u8"},
      {"new",
       {{"rgba", Json::array()}, {"width", -1}, {"height", 1}},
       "invalid args `width` for command `new`: invalid value: integer `-1`, expected u32"},
  };
  for (const auto& c : cases) {
    auto r = image(c.command, c.body);
    EXPECT_FALSE(r.ok) << c.command << " " << c.body;
    EXPECT_EQ(r.value, Json(c.error)) << c.command << " " << c.body;
  }
  // Decoding is not built: both fail at once whatever they are given.
  for (std::string_view cmd : {"from_bytes", "from_path"}) {
    auto r = image(cmd, {{"bytes", {1, 2}}, {"path", "/x.png"}});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.value.get<std::string>().find("decoding"), std::string::npos) << r.value;
  }
}

TEST_F(ImageCommands, CloseLooksInTheViewThenTheWindowThenTheApplication) {
  auto made = image("new", {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}});
  // The ids must differ between the three tables. Since close gets only a number, a number used in
  // two tables would let the second close below find the other entry and succeed.
  const Rid in_window = h.shell_->window_handles("main")->add(std::make_shared<int>(1));
  const Rid in_app = h.shell_->app_handles()->add(std::make_shared<int>(2));
  for (const Json& rid : {made.value, Json(in_window), Json(in_app)}) {
    EXPECT_TRUE(close(rid).ok) << rid;
    auto again = close(rid);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.value, "The resource id " + rid.dump() + " is invalid.");
  }
  EXPECT_EQ(image("rgba", {{"rid", made.value}}).value,
            "The resource id " + made.value.dump() + " is invalid.");
}

TEST(ImageArgument, FormsAndTheirTexts) {
  HandleTable table;
  const Rid rid = table.add(std::make_shared<Image>(Image{1, 1, {1, 2, 3, 4}}));
  // The prefix tells which step refused: "reader" means the JSON has no accepted form, "error"
  // means the form was read but gave no image. A byte array and a path string fail only in the
  // second step.
  auto read = [&](const Json& v) -> std::string {
    auto arg = ArgTraits<ImageArgument>::from(v);
    if (!arg) return "reader: " + arg.error();
    auto img = image_from_argument(*arg, table);
    if (!img) return "error: " + img.error();
    return std::to_string((*img)->width) + "x" + std::to_string((*img)->height) + ":" +
           std::to_string((*img)->rgba.size());
  };
  EXPECT_EQ(read(Json(rid)), "1x1:4");
  EXPECT_EQ(read(Json{{"rgba", {1, 2, 3, 4, 5, 6, 7, 8}}, {"width", 2}, {"height", 1}}), "2x1:8");
  EXPECT_EQ(read(Json{1, 2, 3}), "error: expected RGBA image data, found raw bytes");
  EXPECT_EQ(read(Json("/tmp/a.png")), "error: expected RGBA image data, found a file path");
  // The id after the real one is not in the table. If adding 1 wraps to 0, 1 is tried instead, so
  // the id is neither 0 nor the stored one.
  EXPECT_EQ(
      read(Json(rid + 1u == 0 ? 1u : rid + 1u)),
      "error: The resource id " + std::to_string(rid + 1u == 0 ? 1u : rid + 1u) + " is invalid.");
  // A boolean, an object without height and a negative number fit no form, and they share one
  // error text.
  const std::string none = "reader: data did not match any variant of untagged enum ImageArgument";
  EXPECT_EQ(read(Json(true)), none);
  EXPECT_EQ(read(Json{{"rgba", {1}}, {"width", 1}}), none);
  EXPECT_EQ(read(Json(-1)), none);
}

}  // namespace
}  // namespace orvel
