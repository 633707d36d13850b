#include "shell/plugins/clipboard/operation_queue.h"

#include <memory>

namespace orvel::clipboard {

// The clipboard held by one operation: released by its first done call, or when the last copy
// of done goes away uncalled (an answer that never came does not hold the clipboard for ever).
struct OperationQueue::Hold {
  explicit Hold(std::shared_ptr<OperationQueue> q) : queue(std::move(q)) {}
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  ~Hold() { release(); }
  void release() {
    if (!queue) return;
    auto q = std::move(queue);
    q->busy_ = false;
    q->start_next();
  }
  std::shared_ptr<OperationQueue> queue;
};

void OperationQueue::run(Operation op) {
  waiting_.push_back(std::move(op));
  if (!busy_) start_next();
}

void OperationQueue::start_next() {
  if (starting_) return;  // an operation that ended at once: the loop below goes on
  starting_ = true;
  while (!waiting_.empty() && !busy_) {
    Operation op = std::move(waiting_.front());
    waiting_.pop_front();
    busy_ = true;
    auto hold = std::make_shared<Hold>(shared_from_this());
    op([hold] { hold->release(); });
  }
  starting_ = false;
}

}  // namespace orvel::clipboard
