#include "export/ExportEncoderPriority.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <system_error>
#include <thread>

namespace vorna {

void runAtLowerPriority(int niceSteps, const std::function<void()>& open) {
  std::exception_ptr failure;
  std::thread opener;
  try {
    opener = std::thread([&] {
      // Linux keeps a nice value per thread (the process's id names only its main thread);
      // a thread starts with the value of the thread that starts it.
      const auto self = static_cast<id_t>(gettid());
      errno = 0;
      const int current = getpriority(PRIO_PROCESS, self);
      if (errno == 0 && niceSteps > 0) static_cast<void>(setpriority(PRIO_PROCESS, self, current + niceSteps));
      try {
        open();
      } catch (...) {
        failure = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    open();  // no thread to spare: at the caller's own priority
    return;
  }
  opener.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vorna
