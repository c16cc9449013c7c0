#pragma once

#include <QImage>
#include <filesystem>
#include <optional>

namespace vorna {

// The product's own mark, bundled as a resource (portrait, 85:112). Null only when the
// resource is missing from the build.
QImage bundledWatermarkImage();

// The watermark of one render: the custom image when its file decodes as an image, else
// `bundled` (which may be null). Whether it is drawn at all is up to the watermark settings.
QImage resolvedWatermarkImage(const std::optional<std::filesystem::path>& customURL, const QImage& bundled);

}  // namespace vorna
