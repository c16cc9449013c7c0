/*
 * Turns a slot's source and the current desktop content into what a stream needs: a filter naming
 * the display or window, its size in points, and the pixel size, frame interval and queue depth; a
 * source that cannot be matched gives nothing.
 */
#include "capture/ScreenStreamSetup.hpp"

#include <algorithm>
#include <cmath>

#include "capture/CaptureSourceCatalog.hpp"

namespace vorna {

int streamPixelLength(double points, double scale) {
  // At scale 1, a length of 1279.5 points gives 1280 pixels, and a length of 0 gives 2.
  double pixels = points * scale;
  if (!(pixels > 2.0)) pixels = 2.0;  // also catches NaN
  return std::max(2, static_cast<int>(std::round(pixels)));
}

std::optional<ScreenStreamSetup> makeScreenStreamSetup(const SourceDefinition& source, const ShareableContent& content,
                                                       std::int64_t frameIntervalMicroseconds, std::size_t queueDepth) {
  if (!source.kind) return std::nullopt;
  ScreenStreamSetup setup;
  switch (*source.kind) {
    case SourceKind::displayCapture: {
      if (!source.displayID) return std::nullopt;
      const auto it = std::find_if(content.displays.begin(), content.displays.end(),
                                   [&](const ShareableDisplay& d) { return d.displayID == *source.displayID; });
      if (it == content.displays.end()) return std::nullopt;
      const Rect frame = it->frame.standardized();
      setup.filter = ScreenContentFilter::display(it->displayID, frame);
      setup.contentSize = frame.size;
      break;
    }
    case SourceKind::windowCapture: {
      const auto window = CaptureSourceCatalog::findShareableWindow(content, source);
      if (!window) return std::nullopt;
      // A window's filter is made from its identifier alone, so resizing that window changes only
      // the sizes in the setup; a display's filter takes its frame too.
      setup.filter = ScreenContentFilter::window(window->windowID);
      setup.contentSize = window->frame.standardized().size;
      break;
    }
    case SourceKind::cameraCapture:
      return std::nullopt;
  }
  const double scale = std::max(1.0, kScreenPointPixelScale);
  setup.configuration.width = streamPixelLength(setup.contentSize.width, scale);
  setup.configuration.height = streamPixelLength(setup.contentSize.height, scale);
  // `frameTimeOrigin` is not set here: the recorder fills it in afterwards when it has a take.
  setup.configuration.minimumFrameIntervalMicroseconds = frameIntervalMicroseconds;
  setup.configuration.queueDepth = queueDepth;
  setup.configuration.showsCursor = true;
  return setup;
}

}  // namespace vorna
