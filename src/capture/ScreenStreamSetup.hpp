#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "capture/ScreenCaptureStream.hpp"
#include "capture/ShareableContent.hpp"
#include "document/SourceDefinition.hpp"

namespace vorna {

// Where a display or window slot's stream points and how large its frames are.
struct ScreenStreamSetup {
  ScreenContentFilter filter;
  ScreenStreamConfiguration configuration;
  Size contentSize;  // points

  friend bool operator==(const ScreenStreamSetup&, const ScreenStreamSetup&) = default;
};

// Points are pixels on X11.
inline constexpr double kScreenPointPixelScale = 1.0;

// The pixel length of `points` at `scale`: at least 2, rounded to the nearest whole number
// with halves away from zero.
int streamPixelLength(double points, double scale);

// The stream of `source` in `content`: its display (by display identifier) or its window (as
// `CaptureSourceCatalog::findShareableWindow` finds it), captured at the content's own pixel
// size at most once per `frameIntervalMicroseconds`, with the cursor. Nothing when the
// binding lacks the identifier it needs, the display or window is not in the content, or the
// slot is not a display or window slot; the caller turns that into its own error.
std::optional<ScreenStreamSetup> makeScreenStreamSetup(const SourceDefinition& source, const ShareableContent& content,
                                                       std::int64_t frameIntervalMicroseconds, std::size_t queueDepth);

}  // namespace vorna
