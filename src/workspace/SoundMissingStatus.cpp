/*
 * Words the sound loss of a take as a headline and a line of places, and joins it with the frame
 * loss text. Both texts keep their headline before the first line break, which is what
 * takeLossStatus splits on.
 */
#include "workspace/SoundMissingStatus.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace vorna {

namespace {

constexpr std::size_t kPlacesListed = 4;

// Seconds with one decimal and a point whatever the locale: "2.4".
std::string seconds(double value) {
  char text[32];
  const auto result =
      std::to_chars(text, text + sizeof text, std::isfinite(value) ? value : 0.0, std::chars_format::fixed, 1);
  return result.ec == std::errc() ? std::string(text, result.ptr) : "0.0";
}

// Where the timeline's ruler shows `time`: whole minutes and seconds, "01:05".
std::string rulerTime(double time) {
  // Clamped before the cast, which would be undefined for a value too large for the integer.
  // Minutes do not roll over into hours: 65.9 gives "01:05" and 3600 gives "60:00".
  const auto whole = static_cast<long long>(std::trunc(std::clamp(std::isfinite(time) ? time : 0.0, 0.0, 1e15)));
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld", whole / 60, whole % 60);
  return text;
}

}  // namespace

std::string soundMissingStatus(const std::vector<SoundGap>& gaps, const std::string& microphone, double takeStart) {
  const double missing = soundMissing(gaps);
  // Written as a negated comparison so that a NaN total also gives the empty text.
  if (!(missing >= kSoundMissingShown)) return {};
  std::string places;
  for (std::size_t i = 0; i < gaps.size() && i < kPlacesListed; ++i) {
    places += (i == 0 ? "" : ", ") + seconds(gaps[i].duration) + " s at " + rulerTime(takeStart + gaps[i].start);
  }
  // Six gaps list four places and end in ", and 2 more".
  if (gaps.size() > kPlacesListed) places += ", and " + std::to_string(gaps.size() - kPlacesListed) + " more";
  return "Sound missing " + seconds(missing) + " s\n" + (microphone.empty() ? "Microphone" : microphone) + ": " +
         places;
}

std::string takeLossStatus(const std::string& frames, const std::string& sound) {
  if (frames.empty()) return sound;
  if (sound.empty()) return frames;
  const std::size_t frameLines = frames.find('\n');
  const std::size_t soundLines = sound.find('\n');
  // Without a line break the position is npos, so substr takes the whole text as headline and no
  // lines follow.
  return frames.substr(0, frameLines) + " · " + sound.substr(0, soundLines) +
         (frameLines == std::string::npos ? "" : frames.substr(frameLines)) +
         (soundLines == std::string::npos ? "" : sound.substr(soundLines));
}

}  // namespace vorna
