#pragma once

// A folder whose disk a test fills at a moment of its choosing: a small tmpfs mounted over the
// folder (the tests run as root), or, where mounting is refused, a file-size limit of the test
// process (RLIMIT_FSIZE, with SIGXFSZ ignored) past which every write fails. Unmounted and
// restored on every exit path.

#include <sys/mount.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vorna::test {

class FillableDisk {
 public:
  explicit FillableDisk(std::filesystem::path folder, std::uintmax_t bytes = 32u << 20) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~FillableDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);  // files still open keep it until closed
    if (limited_) {
      ::setrlimit(RLIMIT_FSIZE, &previousLimit_);
      std::signal(SIGXFSZ, previousHandler_);
    }
  }
  FillableDisk(const FillableDisk&) = delete;
  FillableDisk& operator=(const FillableDisk&) = delete;

  bool mounted() const { return mounted_; }

  // From now on writes into the folder fail: the tmpfs is filled up, or (without one) no file
  // may grow past `largestAllowed` bytes.
  void fill(std::uintmax_t largestAllowed) {
    if (mounted_) {
      std::ofstream filler(folder_ / "filler", std::ios::binary);
      const std::vector<char> block(64 * 1024, 'x');
      while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
      }
      return;
    }
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previousLimit_);
    rlimit limit = previousLimit_;
    limit.rlim_cur = static_cast<rlim_t>(largestAllowed);
    limited_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  bool limited_ = false;
  rlimit previousLimit_{};
  void (*previousHandler_)(int) = SIG_DFL;
};

}  // namespace vorna::test
