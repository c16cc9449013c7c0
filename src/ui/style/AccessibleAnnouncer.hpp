#pragma once

// The announcer a screen reader hears (Announcer.hpp), over the desktop's accessibility bus.
//
// Orca 43 (Debian 12's) speaks a notification that appears, and inside a status bar it speaks
// the notification's name alone, with no role; it leaves a name, description or text change
// unsaid unless the object has the focus, and it knows no announcement event (Qt 6.4 has none
// either). So the announcer is a window's status bar of one pixel, painted with nothing and
// never focused, that holds one notification: each message becomes the notification's name,
// and the notification is shown again (AT-SPI's "showing" state change, sent from its own
// object), which Orca speaks once, word for word. Newer screen readers present it alike.
//
// Each message is one event, from a notification of its own whose name is the message and
// never changes (a screen reader may read it after the next message came); no name change
// is sent. The status bar lists the latest. Texts announced within `kGathering` are joined into one message (". "
// between them); a message equal to the last one, within `kRepeatWindow` of it, is not sent again.
//
// Main thread only; the announcer registers itself as its window's (setWindowAnnouncer) and
// removes that registration as it goes.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>

#include "ui/style/Announcer.hpp"

class QTimer;
class QWidget;

namespace vorna {

class AccessibleAnnouncer final : public QObject, public Announcer {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kGathering{120};
  static constexpr std::chrono::milliseconds kRepeatWindow{2000};

  // The status bar is a child of `window`, which must be a top-level window.
  explicit AccessibleAnnouncer(QWidget& window);
  ~AccessibleAnnouncer() override;

  void announce(const QString& text) override;

  // The message sent last (the notification's name), and the status bar that holds it.
  QString message() const;
  QWidget* area() const;

 signals:
  // Each message as it is sent.
  void announced(const QString& message);

 private:
  void send();

  QPointer<QWidget> window_;
  QPointer<QWidget> area_;
  QTimer* gathering_ = nullptr;
  QStringList pending_;
  QString last_;
  std::chrono::steady_clock::time_point lastSent_;
};

}  // namespace vorna
