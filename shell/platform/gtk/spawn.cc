// Starting other programs, detached.
//
// posix_spawn starts the child without copying the calling process (the C library clones it
// sharing memory and waits only until the new program is loaded), so a start costs the calling
// thread about the time of one exec, however large this process has grown. The child gets a
// session of its own, /dev/null for its standard streams, no other descriptor of ours and the
// default signal dispositions; a thread of its own waits for it, so it never stays a zombie.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "shell/platform/gtk/main_thread.h"
#include "shell/platform/gtk/services.h"

extern char** environ;

namespace orvel::platform::gtk {

namespace {

// The attributes and file actions of one start, released with it.
struct SpawnSetup {
  posix_spawnattr_t attr{};
  posix_spawn_file_actions_t actions{};
  bool attr_made = false;
  bool actions_made = false;

  SpawnSetup() = default;
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    if (actions_made) posix_spawn_file_actions_destroy(&actions);
    if (attr_made) posix_spawnattr_destroy(&attr);
  }
};

// A session of its own, no blocked signals and every signal at its default; /dev/null for the
// standard streams and every other descriptor closed. An error number, or 0.
int prepare(SpawnSetup& s) {
  int error = posix_spawnattr_init(&s.attr);
  if (error != 0) return error;
  s.attr_made = true;
  if ((error = posix_spawn_file_actions_init(&s.actions)) != 0) return error;
  s.actions_made = true;
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  const short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if ((error = posix_spawnattr_setflags(&s.attr, flags)) != 0) return error;
  if ((error = posix_spawnattr_setsigmask(&s.attr, &none)) != 0) return error;
  if ((error = posix_spawnattr_setsigdefault(&s.attr, &all)) != 0) return error;
  auto& a = s.actions;
  if ((error = posix_spawn_file_actions_addopen(&a, STDIN_FILENO, "/dev/null", O_RDONLY, 0)) != 0)
    return error;
  if ((error = posix_spawn_file_actions_addopen(&a, STDOUT_FILENO, "/dev/null", O_WRONLY, 0)) != 0)
    return error;
  if ((error = posix_spawn_file_actions_adddup2(&a, STDOUT_FILENO, STDERR_FILENO)) != 0)
    return error;
  return posix_spawn_file_actions_addclosefrom_np(&a, STDERR_FILENO + 1);
}

// Waits for the child on a thread of its own, so that its exit status is collected whenever it
// ends. Should no thread be had, the child is left to be collected when this process ends.
void reap_later(pid_t pid) {
  try {
    std::thread([pid] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
  }
}

}  // namespace

Status<> spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return unexpected(os_error_text(ENOENT));
  const auto holds_nul = [](const std::string& a) { return a.find('\0') != std::string::npos; };
  if (std::any_of(argv.begin(), argv.end(), holds_nul)) return unexpected(os_error_text(EINVAL));
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  SpawnSetup setup;
  if (const int error = prepare(setup); error != 0) return unexpected(os_error_text(error));
  pid_t pid = 0;
  // posix_spawnp looks the program up on PATH unless its name holds a "/", and reports a
  // program that cannot be run (missing, not executable) as its error number.
  const int error =
      ::posix_spawnp(&pid, args[0], &setup.actions, &setup.attr, args.data(), environ);
  if (error != 0) return unexpected(os_error_text(error));
  reap_later(pid);
  return Ok{};
}

void spawn_detached_then(std::vector<std::string> argv, std::function<void(Status<>)> done) {
  auto start = [argv = std::move(argv), done = std::move(done)] {
    post_main([done, started = spawn_detached(argv)] { done(started); });
  };
  try {
    std::thread(start).detach();
  } catch (const std::system_error&) {
    start();  // no thread to be had: started here, answered later all the same
  }
}

}  // namespace orvel::platform::gtk
