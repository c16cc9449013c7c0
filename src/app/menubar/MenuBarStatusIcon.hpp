#pragma once

// What the status item shows of the open project: its icon with the state dot, and its
// tooltip. Pure functions of the project's name and recording state, so the controller and
// its tests share them.
//
// The icon is drawn on a 22-point tray cell (the usual X11 and StatusNotifierItem size): the
// 18-point mark centred, and over it an 8-point dot whose right edge lies 1 point beyond
// the mark's and whose top edge 1 point above it, outlined in the control background at
// 0.72 opacity, 0.8 wide. While exporting or in recovery the mark too is drawn in the
// disabled grey. Trays take no template images, so the mark is white with a thin dark
// outline on any panel.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRectF>
#include <QString>

#include "document/RecordingState.hpp"

namespace vorna {

inline constexpr double kStatusCellSize = 22;
inline constexpr double kStatusMarkSize = 18;
inline constexpr double kStatusDotSize = 8;
inline constexpr const char* kMenuBarIconResource = ":/vorna/vorna-menu-bar-icon.svg";

// "Ready", "Countdown", "Recording", "Paused", "Playback", "Exporting" or "Recovery".
QString statusStateLabel(RecordingState state);
// "Vorna - <project name> - <state label>".
// With a capture alert (see workspace/CaptureAlert.hpp) the alert follows on a line of its own.
QString statusToolTipText(const QString& projectName, RecordingState state, const QString& captureAlert = {});
QColor statusDotColor(RecordingState state);
// Exporting and recovery grey the whole icon.
bool isStatusIconGreyed(RecordingState state);

// The dot's frame in a cell of `cellWidth` by `cellHeight` points (top-left origin).
QRectF statusDotFrame(double cellWidth, double cellHeight);

// The mark alone at `size` points: the resource when present, else the "video.badge.waveform"
// symbol; `markResource` names the resource (tests name a missing one).
QImage statusMarkImage(int pixelSize, const QString& markResource = QString::fromLatin1(kMenuBarIconResource));

// The whole icon for a state, at `devicePixelRatio`.
QImage statusIconImage(RecordingState state, double devicePixelRatio = 1.0,
                       const QString& markResource = QString::fromLatin1(kMenuBarIconResource));
// The item's icon: the image at 1x and 2x.
QIcon statusIcon(RecordingState state);

}  // namespace vorna
