#include <sys/resource.h>

#include "src/lib/app.h"

int main() {
  // Requests and open files each take a descriptor; the desktop's usual soft limit (1,024) is
  // far below what the system allows this process: take the hard limit.
  if (rlimit limit{}; getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  orvel::program::run();
}
