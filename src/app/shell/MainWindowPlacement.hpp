#pragma once

// Where the main window opens, and remembering it. The first start fills the available area
// of the primary screen (the screen less its panels); every later start opens the window
// where the user left it: its size, its place and whether it was maximised, from the
// settings under "window/". A place that no current screen shows any more (a screen that was
// unplugged, a smaller screen) is moved onto a screen, and a size larger than that screen's
// area is brought within it.
//
// The window's place is that of its frame (QWidget::pos), its size that of its content
// (QWidget::size), as Qt moves and resizes windows, so that a window does not creep by its
// frame from one start to the next. A drag moves or resizes the window in many small steps:
// the place is written once the window has kept still for `kSaveDelay`, at once when the
// window is closed or the application quits, and by `saveNow` (the application calls it
// before the window goes), so that the settings file is rewritten once per move and not once
// per step. Main thread only.
//
// Until a window manager has framed the window, Qt knows only its content, and a content the
// size of the available area puts a title bar above it and the bottom edge off the screen. So
// once the frame is known (its margins show in QWidget::frameGeometry after the window
// manager has framed the window), the frame itself is kept on a screen, once per start: the
// content is made smaller by the frame's margins and the frame moved inside the available
// area. Without a window manager there is no frame and nothing changes.
//
// A Wayland desktop places windows itself and tells no application where its panels are (Qt
// reports the whole screen as available), nor, when it draws the title bar itself, how tall
// that is. There the window's room is the primary screen less a margin on each axis
// (`roomWithoutWorkArea`): a saved size whose frame fits that room opens as it was, and the
// first start, a saved size that does not fit and a saved maximised window open maximised,
// which the desktop fits to what its panels leave, title bar and all; their normal size is
// the room. A frame that turns out larger than the room once its margins are known is made
// to fit it.

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <chrono>
#include <optional>

class QScreen;
class QSettings;
class QWidget;

namespace vorna {

// What the settings hold of a window. No size: nothing saved yet.
struct SavedWindowPlacement {
  std::optional<QSize> size;
  std::optional<QPoint> position;
  bool maximized = false;

  friend bool operator==(const SavedWindowPlacement&, const SavedWindowPlacement&) = default;
};

// The frame rectangle `frame` kept on one of the screens' available areas (the first one is
// the primary screen's): on the area that shows most of it, or on the first one when none
// shows any of it; no larger than that area and moved just far enough to lie inside it.
// Without areas, `frame` as it is.
QRect keptOnScreen(const QRect& frame, const QList<QRect>& availableAreas);

// The room a window can be sure of on a screen of `screen`'s size where the desktop tells no
// work area: the screen less a tenth of each side, at least 96 pixels, for the panels and a
// title bar the desktop may draw itself.
QSize roomWithoutWorkArea(const QSize& screen);

// Whether the desktop places windows itself and tells no application where its panels are:
// Qt's Wayland platform.
bool desktopPlacesWindows();
// The room a window's frame has on `screen`, in the window's units whatever the screen's scale:
// the screen's available area, or, where the desktop places windows itself and Qt reports the
// whole screen as available, `roomWithoutWorkArea`.
QSize frameRoom(const QScreen& screen);
// The margins of `window`'s frame round its content; none while Qt knows of no frame.
QMargins frameMargins(const QWidget& window);

// How the window opens: `frame` is the content's size at the frame's place (the normal window
// to come back to when maximised); an invalid frame leaves the size to Qt.
struct WindowOpening {
  QRect frame;
  bool maximized = false;

  friend bool operator==(const WindowOpening&, const WindowOpening&) = default;
};

// How a window with `saved` opens on screens with `availableAreas` (the primary screen's
// first). `room`: none where the desktop puts windows where they are asked to go and tells
// where its panels are (X11); else the size the window's frame must fit (see above), with
// `frameMargins` the frame's margins where they are known.
WindowOpening windowOpening(const SavedWindowPlacement& saved, const QList<QRect>& availableAreas,
                            const std::optional<QSize>& room, const QMargins& frameMargins);

class MainWindowPlacement final : public QObject {
 public:
  static constexpr const char* kSizeKey = "window/size";
  static constexpr const char* kPositionKey = "window/position";
  static constexpr const char* kMaximizedKey = "window/maximized";
  // How long the window keeps still before its place is written.
  static constexpr std::chrono::milliseconds kSaveDelay{400};

  // Watches `window` and writes its placement into `settings`; both outlive this object.
  MainWindowPlacement(QWidget& window, QSettings& settings);

  // Places the window as the settings say (or on the whole primary screen) and shows it.
  void restoreAndShow();

  static SavedWindowPlacement read(const QSettings& settings);

  // Writes a change that is still waiting for the window to keep still.
  void saveNow();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void save();
  // Keeps the frame on a screen once the window manager has framed the window; see above.
  void keepFrameOnScreen();

  QWidget& window_;
  QSettings& settings_;
  bool restoring_ = false;
  bool awaitingFrame_ = false;  // shown, and not yet framed by a window manager
  QTimer saveTimer_;            // runs while a change waits to be written
};

}  // namespace vorna
