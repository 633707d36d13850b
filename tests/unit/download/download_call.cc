/*
 * Runs the download command as a call would and turns its answer into text. The answer comes
 * either as the command's return value or later through the reply's responder, which may run on
 * another thread; a promise shared with the responder carries the second kind back to the waiting
 * test.
 */
#include "tests/unit/download/download_call.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "src/lib/download_file.h"

namespace orvel::program {

orvel::CommandCall download_call(orvel::CommandBody body) {
  orvel::CommandCall call;
  call.command = "download_file";
  call.body = std::move(body);
  return call;
}

std::string answer_text(const orvel::Answer& answer) {
  if (const auto* ok = std::get_if<orvel::ResolvedJson>(&answer)) return ok->text;
  if (const auto* bad = std::get_if<orvel::Rejected>(&answer)) return bad->value.dump();
  return "raw bytes";
}

std::string download_answer(const orvel::CommandCall& call, orvel::http::ClientOptions options) {
  // A promise takes one value and throws on the second, so a call answered twice does not go
  // unnoticed.
  auto promise = std::make_shared<std::promise<std::string>>();
  auto later = promise->get_future();
  auto now = [&] {
    // Only the command keeps a copy of the reply once it has started.
    const orvel::CommandReply reply(
        orvel::CallerView{1, "main", "main"}, "download_file", 1, 2,
        [promise](const orvel::CallerView&, std::string_view, orvel::Answer answer,
                  orvel::CallbackId,
                  orvel::CallbackId) { promise->set_value(answer_text(answer)); });
    return download_file(orvel::ArgReader(call, call.command), reply, std::move(options));
  }();
  // A failure or a value returned at once is the answer; the promise is read only after Deferred.
  if (!now) return now.error().dump();
  if (const auto* json = std::get_if<orvel::Json>(&now.value())) return json->dump();
  EXPECT_TRUE(std::holds_alternative<orvel::Deferred>(now.value()));
  if (later.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "download_file did not answer";
    std::abort();
  }
  return later.get();
}

}  // namespace orvel::program
