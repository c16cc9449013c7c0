#include "media/ThreadName.hpp"

#include <pthread.h>

#include <algorithm>
#include <array>

namespace vorna {

void nameCurrentThread(std::string_view name) {
  constexpr std::size_t kLongest = 15;  // the kernel's limit, without the terminating zero
  std::array<char, kLongest + 1> text{};
  const std::size_t length = std::min(name.size(), kLongest);
  std::copy_n(name.data(), length, text.data());
  // A name that cannot be set only costs readability.
  static_cast<void>(pthread_setname_np(pthread_self(), text.data()));
}

}  // namespace vorna
