#pragma once

// What an export writes: its preset, pixel size, frame rate and codec, and the base file
// name of the last export; plus the per-export choice between one file and one per chunk.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "document/Json.hpp"
#include "document/JsonEnum.hpp"

namespace vorna {

// The three export presets, every one 9:16 portrait.
enum class ExportPreset { socialReady, proQuality, maxQuality };

template <>
struct EnumTraits<ExportPreset> {
  static constexpr std::string_view name = "ExportPreset";
  static constexpr std::array cases{
      EnumCase<ExportPreset>{ExportPreset::socialReady, "socialReady"},
      EnumCase<ExportPreset>{ExportPreset::proQuality, "proQuality"},
      EnumCase<ExportPreset>{ExportPreset::maxQuality, "maxQuality"},
  };
};

// The preset's default pixel size: 1080 x 1920, 1440 x 2560 or 2160 x 3840.
std::int64_t defaultWidth(ExportPreset preset);
std::int64_t defaultHeight(ExportPreset preset);

// One file for the whole timeline, or one file per recording chunk. Chosen per export and
// stored in no document.
enum class ExportMode { full, chunks };

template <>
struct EnumTraits<ExportMode> {
  static constexpr std::string_view name = "ExportMode";
  static constexpr std::array cases{
      EnumCase<ExportMode>{ExportMode::full, "full"},
      EnumCase<ExportMode>{ExportMode::chunks, "chunks"},
  };
};

inline constexpr const char* kDefaultExportCodec = "H.264";
inline constexpr std::int64_t kDefaultFramesPerSecond = 30;

struct ExportSettings {
  ExportPreset preset = ExportPreset::socialReady;
  std::int64_t resolutionWidth = 1080;
  std::int64_t resolutionHeight = 1920;
  std::int64_t framesPerSecond = kDefaultFramesPerSecond;
  std::string codec = kDefaultExportCodec;
  std::optional<std::string> lastExportBaseName;  // proposed again by the export form

  // socialReady, 1080 x 1920, 30 frames per second, "H.264", no last export name. Built
  // once on first use; new projects take it.
  static const ExportSettings& defaultState();

  friend bool operator==(const ExportSettings&, const ExportSettings&) = default;
};

namespace json {
// Reading fills missing members in order: the preset first (socialReady), then the size
// from the decoded preset, then 30 fps and "H.264". Present values are used unchanged.
template <>
struct Coder<ExportSettings> {
  static Json encode(const ExportSettings& value);
  static ExportSettings decode(JsonValue j);
};
}  // namespace json

}  // namespace vorna
