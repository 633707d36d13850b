// The blocking forms of the client's calls (internal): start the call with a callback and wait
// on the calling thread until the loop has run it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>

#include "shell/support/http/error.h"
#include "shell/support/http/loop.h"

namespace orvel::http::detail {

inline HttpError canceled_error() {
  return HttpError{ErrorKind::Canceled, std::nullopt, "canceled"};
}

template <class Result, class Start>
Result wait_for(const Loop& loop, Start start) {
  if (loop.on_loop_thread()) {
    std::fputs("a blocking HTTP call on the network thread would wait for itself\n", stderr);
    std::abort();
  }
  auto promise = std::make_shared<std::promise<Result>>();
  std::future<Result> result = promise->get_future();
  start(std::function<void(Result)>(
      [promise](Result value) { promise->set_value(std::move(value)); }));
  return result.get();
}

}  // namespace orvel::http::detail
