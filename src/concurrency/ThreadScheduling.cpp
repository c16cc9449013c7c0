#include "concurrency/ThreadScheduling.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <string>
#include <string_view>

namespace vorna {

namespace {

// The start of a small /proc file; empty when it cannot be read.
std::string readProcFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::array<char, 512> text{};
  const ssize_t length = read(fd, text.data(), text.size());
  close(fd);
  return length > 0 ? std::string(text.data(), static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

int currentThreadId() { return static_cast<int>(gettid()); }

std::optional<ThreadScheduling> threadScheduling(int threadId) {
  if (threadId <= 0) return std::nullopt;
  const std::string task = "/proc/self/task/" + std::to_string(threadId);
  // "<id> (<name>) <state> ...": the name may hold any character, so the state follows the last ')'.
  const std::string stat = readProcFile(task + "/stat");
  const std::size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos || nameEnd + 2 >= stat.size()) return std::nullopt;
  ThreadScheduling scheduling;
  scheduling.runnable = stat[nameEnd + 2] == 'R';
  // "<time on a processor> <time waiting for one> <time slices>", in nanoseconds.
  const std::string schedstat = readProcFile(task + "/schedstat");
  const std::string_view fields(schedstat);
  const std::size_t space = fields.find(' ');
  if (space != std::string_view::npos) {
    std::uint64_t waited = 0;
    if (std::from_chars(fields.data() + space + 1, fields.data() + fields.size(), waited).ec == std::errc()) {
      scheduling.waitedMicroseconds = static_cast<std::int64_t>(waited / 1000);
    }
  }
  return scheduling;
}

}  // namespace vorna
