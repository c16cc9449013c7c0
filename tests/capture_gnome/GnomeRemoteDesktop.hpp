#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace vorna::test {

// X keysyms that answer GNOME's dialogs.
namespace keysym {
inline constexpr std::uint32_t tab = 0xff09;
inline constexpr std::uint32_t returnKey = 0xff0d;
inline constexpr std::uint32_t space = 0x0020;
inline constexpr std::uint32_t escape = 0xff1b;
inline constexpr std::uint32_t shiftLeft = 0xffe1;
inline constexpr std::uint32_t controlLeft = 0xffe3;
}  // namespace keysym

// The keyboard and pointer of the headless GNOME session of scripts/with-gnome-session, as a
// user at the machine would use them, through mutter's own remote desktop service
// (org.gnome.Mutter.RemoteDesktop): a remote desktop session linked to a screen cast of the
// monitor, whose PipeWire node also shows what is on the screen. Mutter ends both sessions when
// this object, or its bus connection, goes away.
//
// Main thread only. Every call waits for mutter's answer; a call that fails leaves the failure
// in `lastError`.
class GnomeRemoteDesktop final : public QObject {
  Q_OBJECT

 public:
  explicit GnomeRemoteDesktop(QDBusConnection bus);
  ~GnomeRemoteDesktop() override;

  // Whether both sessions run and the monitor's node is known (waits up to 10 s for it).
  bool start();
  // The PipeWire node of the screen cast of the monitor, once started.
  std::optional<std::uint32_t> monitorNode() const { return node_; }
  QString lastError() const { return lastError_; }

  // Presses and releases `keysym`, with shift held when `shifted`.
  bool tap(std::uint32_t keysym, bool shifted = false);
  // Presses and releases `keysym` with Ctrl held, as in Ctrl+L.
  bool tapWithControl(std::uint32_t keysym);
  // Types `text` key by key; its characters are Latin-1, whose keysyms are their code points
  // (mutter adds the shift that a character's level needs).
  bool type(const QString& text);
  // Moves the pointer to (x, y) of the monitor.
  bool moveTo(double x, double y);
  // Moves the pointer to (x, y) of the monitor and clicks the left button there.
  bool clickAt(double x, double y);

 private slots:
  void onStreamAdded(uint nodeId);

 private:
  bool call(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments,
            QVariant* result = nullptr);
  bool key(std::uint32_t keysym, bool pressed);

  QDBusConnection bus_;
  QString remoteSession_;  // object paths, once made
  QString castSession_;
  QString stream_;
  std::optional<std::uint32_t> node_;
  bool started_ = false;
  QString lastError_;
};

// Connects to the session's PipeWire daemon as the portal would for a shared source; the
// descriptor for `PipeWireScreenCaptureStream`, or -1.
int connectToPipeWire();

}  // namespace vorna::test
