/*
 * Turns volume blocks into a sorted list of level steps and answers queries on it by binary
 * search. Building goes from blocks to paired changes, a set and a reset, and from those to spans.
 * The lookups rely on the spans being sorted and disjoint.
 */
#include "timeline/AudioGainEnvelope.hpp"

#include <algorithm>
#include <cmath>

namespace vorna {

namespace {

double onTimescale600(double seconds) { return std::round(seconds * 600.0) / 600.0; }

struct Change {
  double time;
  double level;
};

}  // namespace

double AudioGainEnvelope::levelForPercent(double percent) {
  // Written as a negation so that NaN, which fails every comparison, also takes this branch.
  if (!(percent > 0)) return 0;
  return std::min(percent, 200.0) / 100.0;
}

AudioGainEnvelope AudioGainEnvelope::fromVolumeBlocks(const std::vector<AudioVolumeBlock>& blocks) {
  std::vector<const AudioVolumeBlock*> ordered;
  ordered.reserve(blocks.size());
  for (const auto& block : blocks) ordered.push_back(&block);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const AudioVolumeBlock* a, const AudioVolumeBlock* b) { return a->startTime < b->startTime; });

  std::vector<Change> changes;
  changes.reserve(ordered.size() * 2);
  for (const AudioVolumeBlock* block : ordered) {
    if (!std::isfinite(block->startTime) || !std::isfinite(block->endTime)) continue;
    const double start = onTimescale600(block->startTime);
    const double end = onTimescale600(block->endTime);
    // A block whose end is not after its start sets nothing that lasts.
    if (!(end > start)) continue;
    // Both sorts are stable, so at equal times the changes keep block order. With 50 % over 0-2
    // and 150 % over 2-4, time 2 holds 1.0 and then 1.5, and 1.5 wins.
    changes.push_back({start, levelForPercent(block->volumePercent)});
    changes.push_back({end, 1.0});
  }
  std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.time < b.time; });

  // Of the changes at one instant the last is in force; then the steps become spans.
  AudioGainEnvelope envelope;
  double level = 1.0;
  double since = -std::numeric_limits<double>::infinity();
  const auto close = [&](double until) {
    if (level != 1.0 && until > since) {
      // Joins touching spans of equal level, so nextChange does not report a boundary where the
      // level stays the same.
      if (!envelope.spans_.empty() && envelope.spans_.back().end == since && envelope.spans_.back().level == level)
        envelope.spans_.back().end = until;
      else
        envelope.spans_.push_back({since, until, level});
    }
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (i + 1 < changes.size() && changes[i + 1].time == changes[i].time) continue;
    close(changes[i].time);
    level = changes[i].level;
    since = changes[i].time;
  }
  // No span is left open here: each start has a later end, so the last change in time sets the
  // level to 1.
  return envelope;
}

double AudioGainEnvelope::level(double time) const {
  const auto after =
      std::upper_bound(spans_.begin(), spans_.end(), time, [](double t, const Span& span) { return t < span.start; });
  // The spans are disjoint, so only the last one starting at or before the time can contain it.
  if (after == spans_.begin()) return 1.0;
  const Span& span = *(after - 1);
  return time < span.end ? span.level : 1.0;
}

double AudioGainEnvelope::nextChange(double time) const {
  const auto after =
      std::upper_bound(spans_.begin(), spans_.end(), time, [](double t, const Span& span) { return t < span.start; });
  if (after != spans_.begin() && time < (after - 1)->end) return (after - 1)->end;
  return after == spans_.end() ? std::numeric_limits<double>::infinity() : after->start;
}

}  // namespace vorna
