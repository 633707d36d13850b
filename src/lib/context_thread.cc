#include "src/lib/context_thread.h"

#include <pthread.h>

#include <cstring>
#include <exception>
#include <string>

#include "shell/core/fatal.h"

namespace orvel::program {
namespace {

struct ContextJob {
  const std::function<orvel::AppContext()>& build;
  orvel::SourceLocation where;
  std::optional<orvel::AppContext> context;
};

void* context_thread_main(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  // The system keeps 15 bytes of a thread's name; the full name is the panic record's. Both
  // are set here, before the thread does anything else.
  pthread_setname_np(pthread_self(), std::string(kContextThreadName).substr(0, 15).c_str());
  orvel::set_thread_name(kContextThreadName);
  try {
    job->context = job->build();
  } catch (const std::exception& e) {
    orvel::report_panic(e.what(), job->where);
  }
  return nullptr;
}

}  // namespace

std::optional<orvel::AppContext> run_on_context_thread(
    const std::function<orvel::AppContext()>& build, orvel::SourceLocation where) {
  ContextJob job{build, where, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // Given explicitly: no default stack size of the environment is consulted.
  pthread_attr_setstacksize(&attr, kContextThreadStack);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, context_thread_main, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    orvel::panic("unable to create thread with 8MiB stack: Os { code: " + std::to_string(rc) +
                 ", message: \"" + std::strerror(rc) + "\" }");
  }
  pthread_join(thread, nullptr);
  return std::move(job.context);
}

}  // namespace orvel::program
