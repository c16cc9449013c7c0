#pragma once

#include <cstddef>

namespace vorna {

// Maps in, writable and with one call, the whole pages that hold a range of memory a capture
// thread is about to fill for the first time, instead of taking one page fault per page as it
// touches them. A first 1920 x 1080 frame touches some 2,000 pages of each of its buffers, and
// on a virtual machine a fault can cost tens of microseconds: the first picture of a stream
// waited for them.
//
// Best effort and harmless: the pages' contents are left as they are, and on a kernel without
// the call (before Linux 5.14) the pages fault in as they are touched, as before. Any thread.
void prefaultForWriting(void* data, std::size_t bytes);

}  // namespace vorna
