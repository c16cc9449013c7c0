#include "app/menubar/MenuBarStatusIcon.hpp"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

#include "app/shell/AppResources.hpp"
#include "ui/style/SymbolIcons.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

QString statusStateLabel(RecordingState state) {
  switch (state) {
    case RecordingState::idle:
      return QStringLiteral("Ready");
    case RecordingState::countdown:
      return QStringLiteral("Countdown");
    case RecordingState::recording:
      return QStringLiteral("Recording");
    case RecordingState::paused:
      return QStringLiteral("Paused");
    case RecordingState::playback:
      return QStringLiteral("Playback");
    case RecordingState::exporting:
      return QStringLiteral("Exporting");
    case RecordingState::recovery:
      return QStringLiteral("Recovery");
  }
  return QStringLiteral("Ready");
}

QString statusToolTipText(const QString& projectName, RecordingState state, const QString& captureAlert) {
  QString text = QStringLiteral("Vorna - ") + projectName + QStringLiteral(" - ") + statusStateLabel(state);
  if (!captureAlert.isEmpty()) text += QLatin1Char('\n') + captureAlert;
  return text;
}

QColor statusDotColor(RecordingState state) {
  switch (state) {
    case RecordingState::idle:
    case RecordingState::playback:
      return VornaPalette::systemGreen();
    case RecordingState::countdown:
      return VornaPalette::systemOrange();
    case RecordingState::recording:
      return VornaPalette::rgb(1.0, 0.24, 0.34);
    case RecordingState::paused:
      return VornaPalette::systemYellow();
    case RecordingState::exporting:
    case RecordingState::recovery:
      return VornaPalette::disabledControlText();
  }
  return VornaPalette::systemGreen();
}

bool isStatusIconGreyed(RecordingState state) {
  return state == RecordingState::exporting || state == RecordingState::recovery;
}

QRectF statusDotFrame(double cellWidth, double cellHeight) {
  const double x = std::max(0.0, (cellWidth - kStatusMarkSize) * 0.5 - 1);
  const double y = std::max(1.0, (cellHeight - kStatusMarkSize) * 0.5 - 1);
  return {cellWidth - x - kStatusDotSize, y, kStatusDotSize, kStatusDotSize};
}

QImage statusMarkImage(int pixelSize, const QString& markResource) {
  ensureAppResources();
  QImage image(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  if (QFile::exists(markResource)) {
    QSvgRenderer renderer(markResource);
    renderer.render(&painter, QRectF(0, 0, pixelSize, pixelSize));
  } else if (hasSymbol(QStringLiteral("video.badge.waveform"))) {
    // Without the mark: the symbol at 16 of the 18 points, white.
    const double inset = pixelSize / 18.0;
    drawSymbol(painter, QRectF(inset, inset, pixelSize - 2 * inset, pixelSize - 2 * inset),
               QStringLiteral("video.badge.waveform"), Qt::white);
  }
  return image;
}

QImage statusIconImage(RecordingState state, double devicePixelRatio, const QString& markResource) {
  const int cell = static_cast<int>(std::lround(kStatusCellSize * devicePixelRatio));
  QImage image(cell, cell, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);

  const int markPixels = static_cast<int>(std::lround(kStatusMarkSize * devicePixelRatio));
  QImage mark = statusMarkImage(markPixels, markResource);
  if (isStatusIconGreyed(state)) {
    QPainter tint(&mark);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(mark.rect(), VornaPalette::disabledControlText());
  }
  const double markOrigin = (cell - markPixels) * 0.5;
  painter.drawImage(QPointF(markOrigin, markOrigin), mark);

  painter.scale(devicePixelRatio, devicePixelRatio);
  const QRectF dot = statusDotFrame(kStatusCellSize, kStatusCellSize);
  const double border = 0.8;
  QColor outline(30, 30, 30);  // the dark control background
  outline.setAlphaF(0.72f);
  painter.setPen(Qt::NoPen);
  painter.setBrush(outline);
  painter.drawEllipse(dot);
  painter.setBrush(statusDotColor(state));
  painter.drawEllipse(dot.adjusted(border, border, -border, -border));
  painter.end();
  return image;
}

QIcon statusIcon(RecordingState state) {
  QIcon icon;
  for (double ratio : {1.0, 2.0}) icon.addPixmap(QPixmap::fromImage(statusIconImage(state, ratio)));
  return icon;
}

}  // namespace vorna
