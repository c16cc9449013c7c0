#include "capture/PacedIntervals.hpp"

#include <algorithm>

namespace vorna {

PacedIntervals::PacedIntervals(std::int64_t interval, std::int64_t firstPictureTime)
    : interval_(interval), firstPictureTime_(firstPictureTime) {}

std::int64_t PacedIntervals::nearest(std::int64_t time) const {
  return std::max<std::int64_t>(0, (time + interval_ / 2) / interval_);
}

std::optional<std::int64_t> PacedIntervals::intervalsBefore(std::optional<std::int64_t> stop) const {
  if (!stop) return std::nullopt;
  return std::max<std::int64_t>(0, (*stop + interval_ - 1) / interval_);
}

bool PacedIntervals::pastBudget(const Now& now) const {
  return now.stop && now.time + lastCost_ > *now.stop + kFinishBudgetMicroseconds;
}

std::optional<std::int64_t> PacedIntervals::overdue(std::int64_t now, std::optional<std::int64_t> stop) const {
  if (!hasPicture_) return std::nullopt;
  std::int64_t last = now / interval_ - 1;
  if (const std::optional<std::int64_t> due = intervalsBefore(stop)) last = std::min(last, *due - 1);
  if (last < next_) return std::nullopt;
  return last;
}

std::int64_t PacedIntervals::waitAfter(std::int64_t now) const {
  return std::clamp<std::int64_t>((next_ + 2) * interval_ - now, 1'000, 10'000);
}

PacedIntervals::Repeats PacedIntervals::closeOverdue(std::int64_t upTo, const Now& now) {
  const bool inTime = !outOfTime_ && !pastBudget(now);
  return close(upTo + 1, inTime ? kRepeatsInARow : 0);
}

PacedIntervals::Repeats PacedIntervals::close(std::int64_t to, std::int64_t repeats) {
  const std::int64_t open = to - next_;
  if (open <= 0) return {next_, next_};
  const std::int64_t merged = hasPicture_ ? open - std::min(open, repeats) : open;
  const Repeats closed{next_ + merged, to};
  counts_.mergedIntervals += merged;
  counts_.repeatedFrames += closed.to - closed.repeatFrom;
  counts_.intervals = next_ = to;
  return closed;
}

PacedIntervals::Decision PacedIntervals::take(std::int64_t time, bool still, bool behind, const Now& now) {
  const std::optional<std::int64_t> due = intervalsBefore(now.stop);
  const std::int64_t own = hasPicture_ ? nearest(time) : 0;
  if (still) {
    if (own < next_) {
      ++counts_.unchangedIntervals;
      return {Verdict::unchanged, {next_, next_}};
    }
    if (due && own >= *due) return {Verdict::ignored, {next_, next_}};
    const bool inTime = !behind && !outOfTime_ && !pastBudget(now);
    const Repeats repeats = close(own + 1, inTime ? kRepeatsInARow : 0);
    ++counts_.unchangedIntervals;
    return {Verdict::unchanged, repeats};
  }
  // Its own interval, or the next one when that is taken; never a later one.
  const std::int64_t slot = std::max(own, next_);
  const bool afterStop = due && slot >= *due;
  if (slot > own + 1 || (afterStop && hasPicture_)) {
    return {afterStop ? Verdict::refusedAfterStop : Verdict::refused, {next_, next_}};
  }
  if (hasPicture_ && (outOfTime_ || pastBudget(now))) {
    // Its intervals go to the frame before, when the intervals up to the stop are closed.
    outOfTime_ = true;
    return {Verdict::leftOutAtFinish, {next_, next_}};
  }
  // Once the take has stopped, a new picture waits for no repeat either: the finish's time goes
  // to the pictures.
  const Repeats repeats = close(slot, behind || now.stop ? 0 : kRepeatsInARow);
  if (!hasPicture_) counts_.unchangedIntervals += nearest(firstPictureTime_);
  hasPicture_ = true;
  counts_.intervals = next_ = slot + 1;
  return {Verdict::write, repeats, slot};
}

PacedIntervals::Repeats PacedIntervals::finish(const Now& now) {
  const std::optional<std::int64_t> due = intervalsBefore(now.stop);
  if (!due) return {next_, next_};
  // Once the budget is spent, the intervals merge into the last picture but for the stop's own,
  // whose frame ends the file at the stop.
  const bool inTime = !outOfTime_ && !pastBudget(now);
  return close(*due, inTime ? kRepeatsInARow : 1);
}

}  // namespace vorna
