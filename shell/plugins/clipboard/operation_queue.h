// The clipboard plugin's lock: one clipboard operation at a time, without ever waiting on the
// main thread. An operation is started with a `done` function and holds the clipboard until it
// calls it (a read holds it until the clipboard's owner has answered) or drops it; the next one
// starts then. Main thread only.
#pragma once

#include <deque>
#include <functional>
#include <memory>

namespace orvel::clipboard {

// Made with std::make_shared: a running operation keeps the queue alive.
class OperationQueue : public std::enable_shared_from_this<OperationQueue> {
 public:
  using Done = std::function<void()>;
  using Operation = std::function<void(Done done)>;

  // Main thread: runs the operation now when none is running, else after those before it.
  void run(Operation op);

 private:
  struct Hold;
  void start_next();

  std::deque<Operation> waiting_;
  bool busy_ = false;
  bool starting_ = false;  // start_next's loop is running
};

}  // namespace orvel::clipboard
