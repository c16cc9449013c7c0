#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "capture/FrameBufferPool.hpp"
#include "capture/PrefaultedMemory.hpp"

namespace vorna {
namespace {

// How many pages holding the range are not in memory yet: each would wait for a page fault
// when first written. Asked of the kernel (mincore) rather than counted from this thread's
// faults, which a sanitizer's own bookkeeping of the same writes would add to.
std::size_t pagesNotMappedIn(const std::uint8_t* data, std::size_t bytes) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(data) / page * page;
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes + page - 1) / page * page;
  std::vector<unsigned char> resident((end - first) / page);
  if (mincore(reinterpret_cast<void*>(first), end - first, resident.data()) != 0) return resident.size();
  return static_cast<std::size_t>(
      std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) == 0; }));
}

// Fresh anonymous pages, none touched yet; unmapped at the end.
struct FreshPages {
  std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::size_t count;
  std::uint8_t* data;
  explicit FreshPages(std::size_t pages)
      : count(pages),
        data(static_cast<std::uint8_t*>(
            mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {}
  ~FreshPages() { munmap(data, count * page); }
  // Whether this kernel maps pages in on request (Linux 5.14 and later).
  bool populateSupported() const {
    FreshPages probe(1);
    return madvise(probe.data, page, MADV_POPULATE_WRITE) == 0;
  }
};

TEST(PrefaultedMemory, AnUnalignedRangeHasEveryPageThatHoldsItMappedIn) {
  FreshPages pages(64);
  if (!pages.populateSupported()) GTEST_SKIP() << "the kernel cannot map pages in on request";
  // From inside the first page to inside the last: both are whole pages of the range.
  std::uint8_t* start = pages.data + 100;
  const std::size_t bytes = 63 * pages.page;
  ASSERT_EQ(pagesNotMappedIn(pages.data, 64 * pages.page), 64U);
  prefaultForWriting(start, bytes);
  EXPECT_EQ(pagesNotMappedIn(pages.data, 64 * pages.page), 0U);
}

TEST(PrefaultedMemory, LeavesWhatTheMemoryHeld) {
  std::vector<std::uint8_t> buffer(3 * 4096 + 123);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(i * 7);
  const std::vector<std::uint8_t> before = buffer;
  prefaultForWriting(buffer.data() + 17, buffer.size() - 40);
  prefaultForWriting(buffer.data(), 0);
  prefaultForWriting(nullptr, 4096);
  EXPECT_EQ(buffer, before);
}

TEST(FrameBufferPool, ANewBufferComesWithItsPagesMappedIn) {
  FreshPages probe(1);
  if (!probe.populateSupported()) GTEST_SKIP() << "the kernel cannot map pages in on request";
  FrameBufferPool pool(1);
  std::optional<VideoFrame> frame = pool.acquire(1920, 1080);
  ASSERT_TRUE(frame);
  // Filled row by row as a grab fills it: no page of the 8 MB waits for a fault.
  EXPECT_EQ(pagesNotMappedIn(frame->plane(0), static_cast<std::size_t>(frame->stride(0)) * 1080), 0U);
}

}  // namespace
}  // namespace vorna
