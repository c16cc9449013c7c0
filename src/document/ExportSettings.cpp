/*
 * Supplies the preset sizes and the default settings, and codes the settings as one JSON object.
 * Two tables indexed by the preset feed both the default state and the decoder, so a document that
 * leaves out its size gets the one belonging to its own preset.
 */
#include "document/ExportSettings.hpp"

#include <cstddef>

namespace vorna {

namespace {
// Indexed by the preset's position among its cases.
constexpr std::array<std::int64_t, 3> kPresetWidths{1080, 1440, 2160};
constexpr std::array<std::int64_t, 3> kPresetHeights{1920, 2560, 3840};

// The enumerators count from 0 in declaration order, so reordering them without the tables would
// give a preset another's size: maxQuality is 2 and yields 2160 x 3840.
constexpr std::size_t position(ExportPreset preset) { return static_cast<std::size_t>(preset); }
}  // namespace

std::int64_t defaultWidth(ExportPreset preset) { return kPresetWidths.at(position(preset)); }

std::int64_t defaultHeight(ExportPreset preset) { return kPresetHeights.at(position(preset)); }

const ExportSettings& ExportSettings::defaultState() {
  static const ExportSettings settings = [] {
    ExportSettings s;
    s.preset = ExportPreset::socialReady;
    s.resolutionWidth = defaultWidth(s.preset);
    s.resolutionHeight = defaultHeight(s.preset);
    s.framesPerSecond = kDefaultFramesPerSecond;
    s.codec = kDefaultExportCodec;
    return s;
  }();
  return settings;
}

namespace json {

Json Coder<ExportSettings>::encode(const ExportSettings& v) {
  ObjectWriter w;
  w.required("preset", v.preset)
      .required("resolutionWidth", v.resolutionWidth)
      .required("resolutionHeight", v.resolutionHeight)
      .required("framesPerSecond", v.framesPerSecond)
      .required("codec", v.codec)
      .optional("lastExportBaseName", v.lastExportBaseName);
  return w.take();
}

ExportSettings Coder<ExportSettings>::decode(JsonValue j) {
  const ObjectReader r(j, "ExportSettings");
  ExportSettings v;
  // The size defaults depend on the preset, so it is read first.
  v.preset = r.value<ExportPreset>("preset", ExportPreset::socialReady);
  v.resolutionWidth = r.value<std::int64_t>("resolutionWidth", defaultWidth(v.preset));
  v.resolutionHeight = r.value<std::int64_t>("resolutionHeight", defaultHeight(v.preset));
  v.framesPerSecond = r.value<std::int64_t>("framesPerSecond", ExportSettings::defaultState().framesPerSecond);
  v.codec = r.value<std::string>("codec", kDefaultExportCodec);
  v.lastExportBaseName = r.optional<std::string>("lastExportBaseName");
  return v;
}

}  // namespace json
}  // namespace vorna
