#pragma once

#include <string_view>

namespace vorna {

// Names the calling thread as `top`, `ps -L` and profilers show it. Names are cut to the
// 15 bytes the kernel keeps. Threads that the calling thread starts afterwards (an encoder's
// own workers, say) start with the same name.
void nameCurrentThread(std::string_view name);

}  // namespace vorna
