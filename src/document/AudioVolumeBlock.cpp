/*
 * Formats a volume percentage as a decibel label and converts volume blocks to JSON and back.
 */
#include "document/AudioVolumeBlock.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "document/JsonValueCoders.hpp"

namespace vorna {

std::string AudioVolumeBlock::decibelLabel(double percent) {
  // Written as a negation so that NaN, which fails every comparison, takes this branch too.
  if (!(percent > 0)) return "-\u221E dB";
  // Amplitude ratio to decibels: 150 percent gives 20 * log10(1.5), about 3.52, shown as "+3.5
  // dB"; 50 percent gives about -6.02, shown as "-6.0 dB".
  const double level = 20 * std::log10(std::min(percent, 200.0) / 100);
  // Without this, levels that round to zero would read "+0.0 dB" or "-0.0 dB"; 100.5 percent is
  // about 0.04 dB.
  if (std::abs(level) < 0.05) return "0 dB";
  // One decimal, rounded as printf's "%.1f" rounds, but without the locale's decimal mark.
  std::array<char, 32> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), level, std::chars_format::fixed, 1);
  // Only the plus is added here, as to_chars writes the minus of a negative level itself.
  std::string label = level > 0 ? "+" : "";
  label.append(digits.data(), result.ptr);
  label += " dB";
  return label;
}

namespace json {

Json Coder<AudioVolumeBlock>::encode(const AudioVolumeBlock& v) {
  return ObjectWriter()
      .required("id", v.id)
      .required("segmentID", v.segmentID)
      .required("startTime", v.startTime)
      .required("endTime", v.endTime)
      .required("volumePercent", v.volumePercent)
      .take();
}

AudioVolumeBlock Coder<AudioVolumeBlock>::decode(JsonValue j) {
  const ObjectReader r(j, "AudioVolumeBlock");
  AudioVolumeBlock v;
  v.id = r.required<Uuid>("id");
  v.segmentID = r.required<Uuid>("segmentID");
  v.startTime = r.required<double>("startTime");
  v.endTime = r.required<double>("endTime");
  v.volumePercent = r.required<double>("volumePercent");
  return v;
}

}  // namespace json
}  // namespace vorna
