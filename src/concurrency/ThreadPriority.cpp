#include "concurrency/ThreadPriority.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace vorna {

int niceValueFor(ThreadPriority priority) {
  switch (priority) {
    case ThreadPriority::sound:
      return -11;
    case ThreadPriority::capture:
      return -10;
    case ThreadPriority::encoding:
      return -5;
  }
  return 0;
}

void raiseThreadPriority(ThreadPriority priority) {
  // On Linux a thread's own id names it alone to setpriority. A process allowed to (by
  // CAP_SYS_NICE) gets the value outright; otherwise RLIMIT_NICE n allows nice values down to
  // 20 - n.
  const int wanted = niceValueFor(priority);
  const auto thread = static_cast<id_t>(gettid());
  if (setpriority(PRIO_PROCESS, thread, wanted) == 0) return;
  rlimit limit{};
  if (getrlimit(RLIMIT_NICE, &limit) != 0) return;
  const long lowest = 20 - static_cast<long>(std::min<rlim_t>(limit.rlim_cur, 40));
  const int nice = static_cast<int>(std::max<long>(wanted, lowest));
  if (nice >= 0) return;
  setpriority(PRIO_PROCESS, thread, nice);
}

void nameCurrentThread(const char* name) {
  // The kernel keeps 15 characters and the terminating zero; a longer name is refused whole.
  const std::string kept = std::string(name).substr(0, 15);
  pthread_setname_np(pthread_self(), kept.c_str());
}

}  // namespace vorna
