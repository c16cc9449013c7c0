#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

struct wl_display;
struct wl_registry;
struct org_kde_kwin_fake_input;

namespace vorna::test {

// What KWin knows of one of its windows, read through its scripting service.
struct KWinWindow {
  QString id;  // KWin's internal id, which its screenshot service takes
  QString caption;
  QString desktopFileName;
  QString iconName;        // the name of the icon KWin shows for it: none where KWin has only pixels
  QRect frame;             // with the decoration, in the compositor's coordinates
  bool isActive = false;   // it has the keyboard's focus
  QString transientFor;    // the caption of the window it belongs to (a dialog's parent); empty: none
  int stackingIndex = -1;  // its place in KWin's stacking order: higher is nearer the front
};

// The desktop of scripts/with-kde-session as a user at it meets it: KDE's "Screen Sharing"
// dialog is read through the accessibility bus (its controls are accessible by name, with their
// places in the dialog), and its row and its Share button are clicked with KWin's fake input
// where the dialog shows them. KWin places the dialog; its place is read from KWin's scripting
// service.
//
// Fake input is a restricted protocol, and KWin's screenshot service a restricted D-Bus
// interface: KWin offers them to a client whose executable a desktop entry lists with them
// (X-KDE-Wayland-Interfaces, X-KDE-DBUS-Restricted-Interfaces). The constructor writes that
// entry for this executable into $XDG_DATA_HOME/applications and then opens a Wayland
// connection of its own, apart from Qt's, which KWin judges afresh. Main thread only.
class KdeDesktop {
 public:
  KdeDesktop();
  ~KdeDesktop();
  KdeDesktop(const KdeDesktop&) = delete;
  KdeDesktop& operator=(const KdeDesktop&) = delete;

  // Whether the accessibility bus and fake input are reached.
  bool isReady() const;
  QString lastError() const { return error_; }

  // Waits for KDE's dialog, clicks the row of its list whose label is `row` (the first row
  // where none is given), and presses "Share".
  bool shareInKdesDialog(const std::optional<QString>& row = std::nullopt);
  // The labels of the dialog's rows, once it shows; none where it never showed.
  QStringList dialogRows();

  // KWin's windows whose caption starts with `caption`.
  std::vector<KWinWindow> windows(const QString& caption = {});

  // The window of KWin's id `id` as KWin shows it, with its decoration (its title bar, which
  // shows the window's icon), through KWin's screenshot service; none where it failed.
  std::optional<QImage> windowPicture(const QString& id);

  // Moves the pointer to `at` (compositor coordinates) and clicks the left button there.
  bool click(QPointF at);
  // Presses `keys` (Linux input key codes, <linux/input-event-codes.h>) in order, as one
  // combination, and releases them: the keyboard of the session, whatever window is in front.
  bool pressKeys(const std::vector<std::uint32_t>& keys);

 private:
  struct Node {
    QString service;
    QString path;
  };
  std::optional<Node> dialog();
  QList<Node> children(const Node& node);
  QString property(const Node& node, const char* name);
  QString roleName(const Node& node);
  std::optional<QRect> extents(const Node& node);
  bool isChecked(const Node& node);
  void find(const Node& node, const QString& role, QList<Node>& found, int depth = 0);

  QString error_;
  std::optional<QDBusConnection> accessibility_;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  org_kde_kwin_fake_input* fakeInput_ = nullptr;
  int scripts_ = 0;
};

}  // namespace vorna::test
