/*
 * Loads the watermark pictures, a custom one or the bundled one, and converts those it decodes to
 * premultiplied ARGB.
 */
#include "export/ExportWatermark.hpp"

#include <QByteArray>
#include <QFile>
#include <QString>

// Resources of a static library are registered explicitly, once.
static void registerExportResources() { Q_INIT_RESOURCE(export); }

namespace vorna {

QImage bundledWatermarkImage() {
  // The static's initialiser runs once, even with several threads calling. The registration sits
  // in a global function because Q_INIT_RESOURCE cannot be used inside a namespace.
  static const bool registered = (registerExportResources(), true);
  (void)registered;
  QImage image(QStringLiteral(":/export/vorna-watermark.png"));
  return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage resolvedWatermarkImage(const std::optional<std::filesystem::path>& customURL, const QImage& bundled) {
  if (customURL) {
    QImage custom(QFile::decodeName(QByteArray(customURL->c_str())));
    if (!custom.isNull()) return custom.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  return bundled;
}

}  // namespace vorna
