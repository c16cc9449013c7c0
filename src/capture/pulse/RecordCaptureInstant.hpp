#pragma once

#include <cstdint>
#include <optional>

namespace vorna::pulse {

// What the sound server last said about a record stream's timing, in plain numbers: at
// `takenAt` (media clock, microseconds), the next byte the source hands to the stream will
// have stream position `writeIndex`, and the source holds `sourceLatency` of captured sound
// that it has not handed on yet. A monitor source hears its sink `monitorLatency` early.
struct RecordTimingSnapshot {
  std::int64_t takenAt = 0;
  std::int64_t writeIndex = 0;         // bytes
  std::int64_t sourceLatency = 0;      // microseconds
  std::int64_t monitorLatency = 0;     // microseconds
  std::int64_t configuredLatency = 0;  // microseconds: the source's configured latency
};

// Where a run of sound that is readable now begins, on the media clock.
struct RecordReadPosition {
  std::int64_t now = 0;             // media clock, microseconds, at the wake-up
  std::int64_t readIndex = 0;       // bytes: the stream position of the first readable byte
  std::int64_t readableBytes = 0;   // everything readable now
  std::int64_t bytesPerSecond = 0;  // more than 0
};

// The capture instant of the first readable byte; none where only a snapshot taken after the
// readable sound came can tell.
//
// The snapshot places every byte of the stream on the clock, so long as the source delivered
// without a break since it was taken: the byte at `writeIndex` was captured `sourceLatency`
// before `takenAt`, and bytes lie their own length apart. Three things bound it:
// - a snapshot taken before `freshSince` (the stream's start or its return from a suspension)
//   counts positions across a stretch that delivered nothing, and is not used: the arrival
//   bound stands in for it;
// - nothing can have been captured later than its arrival allows: everything readable came in
//   by `now`, so its first byte was captured at most its length before that (a monitor's,
//   `monitorLatency` later). A later estimate (a source that delivers ahead of the latency it
//   reports) gives way to that bound;
// - an estimate further before that bound than the source's latency and one more period
//   allow lies across a break after the snapshot (a stall of the server whose source lost what
//   it captured meanwhile, a suspension the server did not report yet), or the sound was read
//   late (this process's sound thread was starved on a busy machine): positions cannot tell the
//   two apart, a snapshot taken after the sound came can. When the snapshot was taken after the
//   first readable byte came to the server (`writeIndex` past it), it stands, break or not;
//   otherwise the result is none, and the caller asks for a fresh snapshot (or, when it cannot
//   wait, takes `arrivalCaptureInstant`).
// Without a usable snapshot the bound is the estimate.
std::optional<std::int64_t> firstReadableCaptureInstant(const std::optional<RecordTimingSnapshot>& snapshot,
                                                        std::int64_t freshSince, const RecordReadPosition& read);

// The latest instant at which the first readable byte can have been captured: its length before
// it had come.
std::int64_t arrivalCaptureInstant(const RecordReadPosition& read);

}  // namespace vorna::pulse
