#pragma once

#include <cstdint>
#include <optional>

// Whether a thread of this process is being kept from running by a busy machine: whether it is
// runnable now (running, or ready and waiting for a processor, rather than asleep on a device
// or a timer), and how long it has waited for a processor in all. A thread that delivers on a
// clock and fell silent tells by these whether it was kept from running (its source may have
// delivered meanwhile) or ran and got nothing.
//
// Linux gives the state in /proc/self/task/<id>/stat, and the wait in .../schedstat (its second
// field, in nanoseconds) wherever scheduler statistics are built in, as in Debian's kernels.
// The wait grows when a wait ends: a thread still waiting shows as runnable.

namespace vorna {

struct ThreadScheduling {
  bool runnable = false;
  std::int64_t waitedMicroseconds = 0;  // 0 where the kernel keeps no scheduler statistics
};

// The calling thread's kernel id, for `threadScheduling` from another thread.
int currentThreadId();

// The thread's state now; none when the thread has ended.
std::optional<ThreadScheduling> threadScheduling(int threadId);

}  // namespace vorna
