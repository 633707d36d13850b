// The batch form of page scripts: which values may join a batch, and how the scripts of one
// turn are joined per web view.
#include "shell/platform/page_batch.h"

#include <gtest/gtest.h>

namespace orvel::platform {
namespace {

TEST(PageBatch, ValuesThatMayNameTheProtoMemberKeepAScriptOfTheirOwn) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"a":[1,2,{"b":"c"}]})", true},
      {R"("\u00e9\u0000\n")", true},  // escapes that spell no letter of the name
      {R"({"x":"\u004f"})", true},    // "O": not a letter of the name
      {R"({"__proto__":{}})", false},
      {R"("__proto__")", false},  // also as a value: cheap to be safe
      {R"({"\u005f_proto__":{}})", false},
      {R"({"__\u0070roto__":{}})", false},
      {R"({"__pro\u0074o__":{}})", false},
      {R"({"x":"\u007A"})", false},  // any escaped lower-case letter counts
  };
  for (const auto& [text, batchable] : cases) EXPECT_EQ(batchable_json(text), batchable) << text;
}

TEST(PageBatch, ScriptsOfOneViewJoinInOrderAndOthersStayApart) {
  PendingBatches pending;
  EXPECT_TRUE(add_to_batch(pending, 1, batch_script(BatchKind::Callback, 7, "\"a\"")));
  EXPECT_FALSE(add_to_batch(pending, 1, "console.error(\"x\")"));
  EXPECT_FALSE(add_to_batch(pending, 1, std::string(kBatchHead) + std::string(kBatchTail)));
  EXPECT_TRUE(add_to_batch(pending, 2, batch_script(BatchKind::Event, "{}", "[1]")));
  EXPECT_TRUE(add_to_batch(pending, 1, batch_script(BatchKind::ChannelBytes, 8, "{}")));
  EXPECT_EQ(batch_size(pending, 1), std::string_view("0,7,\"a\",2,8,{}").size());
  EXPECT_EQ(take_batch(pending, 1), "window.__ORVEL_INTERNALS__.deliverBatch([0,7,\"a\",2,8,{}])");
  EXPECT_EQ(take_batch(pending, 1), std::nullopt);
  EXPECT_EQ(take_batch(pending, 2), "window.__ORVEL_INTERNALS__.deliverBatch([1,{},[1]])");
  EXPECT_TRUE(pending.entries.empty());
}

}  // namespace
}  // namespace orvel::platform
