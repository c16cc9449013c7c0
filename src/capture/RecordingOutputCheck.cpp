#include "capture/RecordingOutputCheck.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vorna {

void checkRecordingOutput(const std::filesystem::path& path, std::uintmax_t bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "create " + path.string());
  const int reserved = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes));
  ::close(fd);
  ::unlink(path.c_str());
  // EOPNOTSUPP/EINVAL: the file system reserves no room ahead (the glibc fallback writes
  // instead, and fails with the disk's own reason when it cannot).
  if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL)
    throw std::system_error(reserved, std::generic_category(), "reserve room in " + path.string());
}

}  // namespace vorna
