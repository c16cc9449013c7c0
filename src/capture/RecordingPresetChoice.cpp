#include "capture/RecordingPresetChoice.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorna {

namespace {

bool isTime(double seconds) { return std::isfinite(seconds) && seconds > 0; }
bool isSize(double bytes) { return std::isfinite(bytes) && bytes > 0; }

// Weighed on the bench's scrolling text, mixed windows and jumping noise (`compare-with-ffmpeg
// codings`), against x264 veryfast at CRF 23 with its B-frames and lookahead. Every coding
// takes qcomp 0.9: without B-frames and lookahead, x264's 0.6 leaves a busy picture (noise, a
// video) well below that quality where text is above it; 0.9 keeps both near it. Over ultrafast, CABAC writes 14 to 16
// % fewer bytes, adaptive quantisation moves bits to the flat areas around text and pictures, and the deblocking filter
// keeps their edges at these quantisers; ultrafast's other tools left out (sub-pixel search, more partitions, intra 4 x
// 4 and 8 x 8) saved 0 to 4 % for their time. CABAC's time grows with the bytes it writes, up to half of ultrafast's on
// noise, so the fastest coding keeps ultrafast's own entropy coding.
//
// This table and the candidates' names are built once and never destroyed: a measurement reads
// them on a thread of its own, which may still run while the process ends and its statics go.
const std::array<RecordingCoding, 4>& codings() {
  static const auto* const all = new std::array<RecordingCoding, 4>{{
      {"veryfast", "veryfast", 24, 0.9, ""},
      {"superfast", "superfast", 24, 0.9, ""},
      {"ultrafast-cabac", "ultrafast", 23.5, 0.9, "cabac=1:deblock=0,0:aq-mode=1"},
      {"ultrafast", "ultrafast", 25, 0.9, ""},
  }};
  return *all;
}

}  // namespace

std::span<const RecordingCoding> recordingCodings() { return codings(); }

const RecordingCoding* recordingCoding(std::string_view name) {
  for (const RecordingCoding& coding : codings()) {
    if (coding.name == name) return &coding;
  }
  return nullptr;
}

bool useRecordingCoding(VideoEncoderSettings& settings, std::string_view name) {
  const RecordingCoding* coding = recordingCoding(name);
  if (coding == nullptr) return false;
  settings.preset = coding->preset;
  settings.crf = coding->crf;
  settings.qcompress = coding->qcompress;
  settings.x264Options = coding->x264Options;
  return true;
}

std::span<const std::string> recordingPresetCandidates() {
  static const auto* const names = [] {
    auto* out = new std::vector<std::string>();
    for (const RecordingCoding& coding : codings()) out->push_back(coding.name);
    return out;
  }();
  return *names;
}

double recordingEncodeBudgetSeconds(double framesPerSecond, double share) {
  if (!(framesPerSecond > 0) || !(share > 0)) return 0;
  return share / framesPerSecond;
}

std::optional<std::string> chooseRecordingPreset(std::span<const PresetSpeed> measured, double budgetSeconds) {
  const std::span<const std::string> candidates = recordingPresetCandidates();
  struct Held {
    std::size_t rank;  // in the candidates' order: higher is faster
    double seconds;
    double bytes;
  };
  std::vector<Held> held;  // within the budget
  std::vector<Held> all;   // measured
  for (const PresetSpeed& speed : measured) {
    const auto at = std::find(candidates.begin(), candidates.end(), speed.preset);
    if (at == candidates.end() || !isTime(speed.secondsPerFrame)) continue;
    const Held one{static_cast<std::size_t>(at - candidates.begin()), speed.secondsPerFrame, speed.bytesPerFrame};
    if (speed.secondsPerFrame <= budgetSeconds) held.push_back(one);
    all.push_back(one);
  }
  if (all.empty()) return std::nullopt;
  if (held.empty()) {
    // The fastest measured (by the candidates' order), or one nearly as fast that saves bytes.
    const Held fastest =
        *std::max_element(all.begin(), all.end(), [](const Held& a, const Held& b) { return a.rank < b.rank; });
    Held chosen = fastest;
    for (const Held& other : all) {
      if (!isSize(other.bytes) || !isSize(chosen.bytes)) continue;
      if (other.seconds <= fastest.seconds * (1 + kRecordingTimeWorthBytes) &&
          other.bytes < chosen.bytes * (1 - kRecordingBytesWorthTime))
        chosen = other;
    }
    return candidates[chosen.rank];
  }
  // From the fastest that holds, to each slower one that saves enough bytes.
  std::sort(held.begin(), held.end(), [](const Held& a, const Held& b) { return a.rank > b.rank; });
  Held chosen = held.front();
  for (const Held& slower : std::span(held).subspan(1)) {
    const bool weighed = isSize(slower.bytes) && isSize(chosen.bytes);
    if (!weighed || slower.bytes < chosen.bytes * (1 - kRecordingBytesWorthTime)) chosen = slower;
  }
  return candidates[chosen.rank];
}

}  // namespace vorna
