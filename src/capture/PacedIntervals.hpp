#pragma once

#include <cstdint>
#include <optional>

namespace vorna {

// What a paced writer counts of its intervals (see VideoWriterStatistics).
struct PacedIntervalCounts {
  std::int64_t intervals = 0;  // accounted for: the first interval not accounted for yet
  std::int64_t repeatedFrames = 0;
  std::int64_t mergedIntervals = 0;
  std::int64_t unchangedIntervals = 0;
  friend bool operator==(const PacedIntervalCounts&, const PacedIntervalCounts&) = default;
};

// Which frame a writer with a frame interval writes at each interval of its file: the rule of
// SampleBufferAssetWriter's class comment, as picture times in and frame decisions out. It reads
// no clock, holds no picture and writes nothing; the writer that owns it asks it from its
// encoding thread only, writes what it says, and tells it what an encode cost.
//
// Every time is in microseconds of the file's timeline (0 is the file's start); interval k
// starts at k * interval. Interval numbers only grow: `next()` is the first interval not
// accounted for, and each decision accounts for the intervals before the slot it names.
// Intervals accounted for without a new picture either repeat the last picture (written
// again at their times) or are merged (the frame before lasts through them).
//
// The finish's budget: once the take has stopped, work that would end later than
// `kFinishBudgetMicroseconds` after the stop (the last encode's cost from now) is past it.
// From the first picture left out for it on, every later picture is left out and no interval
// is repeated but the stop's own.
class PacedIntervals {
 public:
  static constexpr std::int64_t kRepeatsInARow = 2;
  static constexpr std::int64_t kFinishBudgetMicroseconds = 500'000;

  // Where the take stands when a decision is made: the clock's time and the stop, once the take
  // has stopped, both in file time.
  struct Now {
    std::int64_t time = 0;
    std::optional<std::int64_t> stop;
  };

  // Intervals closed without a new picture: the last picture is written again at each interval
  // in [repeatFrom, to). Empty when repeatFrom == to.
  struct Repeats {
    std::int64_t repeatFrom = 0;
    std::int64_t to = 0;
    friend bool operator==(const Repeats&, const Repeats&) = default;
  };

  enum class Verdict {
    write,             // the picture is written at `slot`
    unchanged,         // a still mark: its interval repeats the last picture (or was accounted for)
    ignored,           // a still mark for an interval that begins at or after the stop: nothing to do
    refused,           // a late picture that would need a later interval than its own or the next
    refusedAfterStop,  // a picture whose interval begins at or after the stop
    leftOutAtFinish,   // past the finish's budget: its intervals go to the frame before
  };

  // What becomes of a frame taken from the queue: the repeats are written first, then (for
  // `write`) the picture at `slot`'s time.
  struct Decision {
    Verdict verdict = Verdict::write;
    Repeats repeats;
    std::int64_t slot = 0;
    friend bool operator==(const Decision&, const Decision&) = default;
  };

  // `interval` > 0. `firstPictureTime`: when the first picture came, in file time; the
  // intervals before its own show it held and count as unchanged.
  PacedIntervals(std::int64_t interval, std::int64_t firstPictureTime);

  std::int64_t interval() const { return interval_; }
  std::int64_t timeOf(std::int64_t slot) const { return slot * interval_; }
  std::int64_t next() const { return next_; }
  bool hasPicture() const { return hasPicture_; }
  // A picture was left out for the finish's budget: every later one is too.
  bool outOfTime() const { return outOfTime_; }
  const PacedIntervalCounts& counts() const { return counts_; }

  // The number of intervals that begin before `stop`; none while the take runs.
  std::optional<std::int64_t> intervalsBefore(std::optional<std::int64_t> stop) const;

  // While no frame waits: the last interval whose picture is overdue at `now` (an interval after
  // the interval's time, and never one that begins at or after the stop), when it is not
  // accounted for yet. None before the first picture.
  std::optional<std::int64_t> overdue(std::int64_t now, std::optional<std::int64_t> stop) const;
  // How long to wait at `now` before asking `overdue` again, in microseconds: until the next
  // interval's picture is overdue, within 1 to 10 ms so that a clock that jumps is read again soon.
  std::int64_t waitAfter(std::int64_t now) const;
  // Accounts for the intervals up to `upTo` (from `overdue`): the last `kRepeatsInARow` repeat
  // while in time, the others are merged.
  Repeats closeOverdue(std::int64_t upTo, const Now& now);

  // Decides for the frame taken next, stamped `time`. `still`: a mark that the source's picture
  // stood still. `behind`: more frames wait behind it, so no repeat is written before it.
  Decision take(std::int64_t time, bool still, bool behind, const Now& now);
  // The picture of the last `write` took `microseconds` to encode.
  void encoded(std::int64_t microseconds) { lastCost_ = microseconds; }

  // Every frame is taken: accounts for the intervals up to the stop, the last of them repeated
  // however late it is, so that the file lasts to the stop. Empty while the take runs.
  Repeats finish(const Now& now);

 private:
  std::int64_t nearest(std::int64_t time) const;
  bool pastBudget(const Now& now) const;
  // Accounts for [next, to): the last `repeats` of them (at most) repeat the last picture, the
  // ones before are merged; all of them are merged before the first picture.
  Repeats close(std::int64_t to, std::int64_t repeats);

  const std::int64_t interval_;
  const std::int64_t firstPictureTime_;
  std::int64_t next_ = 0;
  bool hasPicture_ = false;
  bool outOfTime_ = false;
  std::int64_t lastCost_ = 0;  // how long the last picture took to encode, in microseconds
  PacedIntervalCounts counts_;
};

}  // namespace vorna
