// Where the microphone's sound lies on the clock: from the sound server's timing while it
// holds, from its arrival where the timing cannot know (before it, ahead of it), and from a
// fresh snapshot where the sound was read late or came across a break.
#include <gtest/gtest.h>

#include <optional>

#include "capture/pulse/RecordCaptureInstant.hpp"

namespace vorna::pulse {
namespace {

constexpr std::int64_t kBytesPerSecond = 1'000'000;  // one byte per microsecond keeps the table readable
constexpr std::int64_t kNow = 50'000'000;

RecordTimingSnapshot snapshot(std::int64_t takenAt, std::int64_t writeIndex, std::int64_t sourceLatency,
                              std::int64_t monitorLatency = 0, std::int64_t configuredLatency = 20'000) {
  return {.takenAt = takenAt,
          .writeIndex = writeIndex,
          .sourceLatency = sourceLatency,
          .monitorLatency = monitorLatency,
          .configuredLatency = configuredLatency};
}

struct Case {
  const char* what;
  std::optional<RecordTimingSnapshot> snapshot;
  std::int64_t freshSince;
  std::int64_t readIndex;
  std::int64_t readableBytes;
  std::optional<std::int64_t> expected;  // none: a fresh snapshot is asked for
};

TEST(RecordCaptureInstant, StampsFromTheTimingWhileItHoldsAndFromTheArrivalOtherwise) {
  // Arrival bound in every case: kNow - readable.
  const Case cases[] = {
      {"no timing yet: the arrival bound", std::nullopt, 0, 0, 10'000, kNow - 10'000},
      {"queued sound lies its distance before the byte the source hands on next",
       snapshot(kNow - 5'000, 100'000, 4'000), 0, 70'000, 10'000, kNow - 5'000 - 4'000 - 30'000},
      {"sound that came after the snapshot lies its distance after it", snapshot(kNow - 40'000, 100'000, 2'000), 0,
       110'000, 20'000, kNow - 40'000 - 2'000 + 10'000},
      {"timing taken before the sound resumed is not used", snapshot(kNow - 500'000, 100'000, 0), kNow - 20'000,
       100'000, 10'000, kNow - 10'000},
      {"a source that delivers ahead of its reported latency is held to its arrival",
       snapshot(kNow - 5'000, 100'000, 0), 0, 100'000, 10'000, kNow - 10'000},
      {"a break after the snapshot, or sound read late (positions cannot tell): a fresh snapshot decides",
       snapshot(kNow - 2'000'000, 100'000, 0), 0, 200'000, 10'000, std::nullopt},
      {"sound read long after it came, with a snapshot taken after it came: where that snapshot puts it",
       snapshot(kNow - 100'000, 1'500'000, 20'000), 0, 200'000, 300'000, kNow - 100'000 - 20'000 - 1'300'000},
      {"the same sound with a snapshot taken before it came: a fresh snapshot decides",
       snapshot(kNow - 1'400'000, 150'000, 20'000), 0, 200'000, 300'000, std::nullopt},
      {"a source with a long latency of its own is trusted within it",
       snapshot(kNow - 1'000, 100'000, 150'000, 0, 200'000), 0, 100'000, 10'000, kNow - 1'000 - 150'000},
      {"a monitor hears its sink ahead: its sound lies the sink's latency later",
       snapshot(kNow - 5'000, 100'000, 0, 30'000), 0, 90'000, 10'000, kNow - 5'000 - 10'000 + 30'000},
      {"a monitor's estimate is held to its arrival moved by the sink's latency",
       snapshot(kNow - 1'000, 100'000, 0, 30'000), 0, 100'000, 10'000, kNow - 10'000 + 30'000},
  };
  for (const Case& c : cases) {
    const RecordReadPosition read{
        .now = kNow, .readIndex = c.readIndex, .readableBytes = c.readableBytes, .bytesPerSecond = kBytesPerSecond};
    EXPECT_EQ(firstReadableCaptureInstant(c.snapshot, c.freshSince, read), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace vorna::pulse
