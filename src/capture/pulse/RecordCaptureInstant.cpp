#include "capture/pulse/RecordCaptureInstant.hpp"

#include <algorithm>

namespace vorna::pulse {

namespace {

// What a source may deliver late beyond its own latency: the period it gathers before it
// hands a block on, the server's and this process's wake-ups.
constexpr std::int64_t kDeliverySlackMicroseconds = 100'000;

std::int64_t bytesToMicroseconds(std::int64_t bytes, std::int64_t bytesPerSecond) {
  // Negative for positions before the snapshot's: they lie before its instant.
  return bytes * 1'000'000 / bytesPerSecond;
}

}  // namespace

std::int64_t arrivalCaptureInstant(const RecordReadPosition& read) {
  return read.now - bytesToMicroseconds(read.readableBytes, read.bytesPerSecond);
}

std::optional<std::int64_t> firstReadableCaptureInstant(const std::optional<RecordTimingSnapshot>& snapshot,
                                                        std::int64_t freshSince, const RecordReadPosition& read) {
  const std::int64_t arrivalBound = arrivalCaptureInstant(read);
  if (!snapshot || snapshot->takenAt < freshSince) return arrivalBound;
  const std::int64_t estimate = snapshot->takenAt - snapshot->sourceLatency + snapshot->monitorLatency +
                                bytesToMicroseconds(read.readIndex - snapshot->writeIndex, read.bytesPerSecond);
  // A monitor hears its sink's sound before the sink plays it: its bound moves with it.
  const std::int64_t latestPossible = arrivalBound + snapshot->monitorLatency;
  if (estimate > latestPossible) return latestPossible;
  const std::int64_t longestDelivery =
      std::max(snapshot->sourceLatency, snapshot->configuredLatency) + kDeliverySlackMicroseconds;
  if (arrivalBound - estimate <= longestDelivery) return estimate;
  // Read late, or across a break: a snapshot taken once this sound had come to the server decides.
  if (snapshot->writeIndex > read.readIndex) return estimate;
  return std::nullopt;
}

}  // namespace vorna::pulse
