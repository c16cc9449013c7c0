#include "capture/PrefaultedMemory.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace vorna {

void prefaultForWriting(void* data, std::size_t bytes) {
  if (data == nullptr || bytes == 0) return;
  static const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(pageSize - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes + pageSize - 1) & ~(pageSize - 1);
  // The whole pages belong to the mapping that holds the range. Refused (an older kernel):
  // the pages fault in when touched.
  (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

}  // namespace vorna
