#pragma once

#include <cstdint>
#include <optional>

namespace vorna {

// Where each captured run of audio goes in a file whose timeline starts at `origin` on the
// media clock, so that every sample plays at its capture time:
// - the first run is placed exactly: what lies before the origin is cut, a later start is
//   preceded by silence;
// - a later run whose capture time is more than `kTolerance` after the end of the run before
//   (a suspended source, a stalled server) is placed at its own time, after silence; any other
//   run follows on without a gap, whatever the jitter of its stamp (a source that delivers
//   ahead of time runs ahead, and is cut at the stop), also across the origin: sound kept from
//   before the take runs into it without a gap where the stamps of two runs leave one;
// - nothing goes past `end` (the stop instant), when one is set; `fillTo` pads the file up to
//   it with silence.
// Pure arithmetic on frame counts; one placement per file, not thread-safe.
class AudioTimelinePlacement {
 public:
  static constexpr std::int64_t kToleranceMicroseconds = 50'000;

  // What to do with one run.
  struct Step {
    std::int64_t silenceFrames = 0;  // written before the run
    std::int64_t skipFrames = 0;     // dropped from the run's start
    std::int64_t keepFrames = 0;     // then written; the rest of the run is dropped
  };

  AudioTimelinePlacement(std::int64_t originMicroseconds, int sampleRate)
      : origin_(originMicroseconds), sampleRate_(sampleRate) {}

  // Places a run of `frames` frames whose first sample was captured at `timestamp`; `end` is
  // the stop instant when known. The step's frames count as written.
  Step place(std::int64_t timestamp, std::int64_t frames, std::optional<std::int64_t> end);
  // Whether a run stamped `timestamp` would open a stretch of its own: the first run, or one
  // that `place` would precede with silence.
  bool opensStretch(std::int64_t timestamp) const;
  // The silence that completes the file up to `end`.
  std::int64_t fillTo(std::int64_t end);

  std::int64_t writtenFrames() const { return written_; }

 private:
  std::int64_t frameAt(std::int64_t timestamp) const;
  std::int64_t toleranceFrames() const { return kToleranceMicroseconds * sampleRate_ / 1'000'000; }

  const std::int64_t origin_;
  const int sampleRate_;
  std::int64_t written_ = 0;
  std::int64_t next_ = 0;  // where the next run follows on: the end of the last one (before the origin: negative)
  bool started_ = false;
};

}  // namespace vorna
