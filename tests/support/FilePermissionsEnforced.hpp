#pragma once

// Makes a file's permissions hold for the test process even when it runs as root: for the
// life of the value, the calling thread, and every thread it starts meanwhile (threads take
// their capabilities from the thread that starts them), work without the capabilities that
// let root read and search any file (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH). A file whose
// mode grants its owner no reading then cannot be opened (EACCES), as for any user. For
// another user nothing changes: the permissions hold already.
//
// Threads started meanwhile keep working without them after the value has gone: start only
// what is stopped before the test ends (a model and its probe threads).

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vorna::test {

class FilePermissionsEnforced {
 public:
  FilePermissionsEnforced() {
    if (::geteuid() != 0) return;
    header_ = {_LINUX_CAPABILITY_VERSION_3, 0};
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
    lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~FilePermissionsEnforced() {
    if (lowered_) ::syscall(SYS_capset, &header_, saved_);
  }
  FilePermissionsEnforced(const FilePermissionsEnforced&) = delete;
  FilePermissionsEnforced& operator=(const FilePermissionsEnforced&) = delete;

  // Whether the permissions hold now: not root, or root without those capabilities.
  bool holds() const { return ::geteuid() != 0 || lowered_; }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool lowered_ = false;
};

}  // namespace vorna::test
