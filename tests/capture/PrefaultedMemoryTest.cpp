#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "capture/FrameBufferPool.hpp"
#include "capture/PrefaultedMemory.hpp"

namespace vorna {
namespace {

long minorFaultsOfThisThread() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// Touches one byte of every page of the range for writing; the page faults that took.
long faultsWhileFilling(std::uint8_t* data, std::size_t bytes) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const long before = minorFaultsOfThisThread();
  for (std::size_t offset = 0; offset < bytes; offset += page) {
    data[offset] = static_cast<std::uint8_t>(offset / page);
  }
  return minorFaultsOfThisThread() - before;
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
  prefaultForWriting(start, bytes);
  EXPECT_EQ(faultsWhileFilling(pages.data, 64 * pages.page), 0);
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
  EXPECT_EQ(faultsWhileFilling(frame->plane(0), static_cast<std::size_t>(frame->stride(0)) * 1080), 0);
}

}  // namespace
}  // namespace vorna
