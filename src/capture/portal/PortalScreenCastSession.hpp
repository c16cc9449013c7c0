#pragma once

#include <qcoro/qcorotask.h>

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

#include "capture/portal/PortalRequest.hpp"

namespace vorna::portal {

enum class PortalSourceKind { display, window };

// Why a desktop that shares one kind of source does not share the other (xdg-desktop-portal-wlr
// shares outputs only).
inline constexpr const char* kDisplaysOnlyText = "This desktop shares displays only.";
inline constexpr const char* kWindowsOnlyText = "This desktop shares windows only.";

// What the desktop's screen cast portal offers.
struct PortalScreenCastOffer {
  bool displays = false;
  bool windows = false;
  bool embeddedCursor = false;  // the pointer can be drawn into the frames
};

// The stream the user agreed to share, and the PipeWire remote that reaches it.
struct PortalScreenCastGrant {
  std::uint32_t nodeId = 0;
  PortalSourceKind kind = PortalSourceKind::display;
  int width = 0;  // the source's size when the desktop tells it, else 0
  int height = 0;
  QDBusUnixFileDescriptor pipeWire;  // close-on-exec: a program we start inherits no screen
  // Given back on the next start, lets the desktop share the same source without asking.
  std::optional<QString> restoreToken;
};

enum class PortalOutcome { granted, cancelled, failed };

struct PortalScreenCastResult {
  PortalOutcome outcome = PortalOutcome::failed;
  std::optional<PortalScreenCastGrant> grant;  // granted only
  QString failure;                             // failed only: the text for the user
};

// One screen cast session of the desktop portal (org.freedesktop.portal.ScreenCast):
// CreateSession, SelectSources (one source of one kind, the pointer embedded where offered,
// remembered until revoked), Start (the desktop's own dialog, attached to `parentWindow`,
// unless a restore token lets it share the source chosen before), OpenPipeWireRemote. Every
// call is asynchronous; nothing blocks the main thread.
//
// The source is of the kind asked for, whatever `source_type` the desktop reports: some
// (xdg-desktop-portal-wlr 0.7) report a window for a display, and one kind is asked for.
//
// Main thread only. The session must outlive an `open` in progress. Destroying it closes the
// portal session, which ends its streams.
class PortalScreenCastSession : public QObject {
  Q_OBJECT

 public:
  explicit PortalScreenCastSession(QDBusConnection bus);
  ~PortalScreenCastSession() override;

  // What the portal of `bus` offers; nothing offered when there is no screen cast portal.
  static QCoro::Task<PortalScreenCastOffer> offer(QDBusConnection bus);

  // Asks for one source of `kind`; call once per session. A user who closes the dialog
  // without choosing gives `cancelled`; a stale, unknown or oversized token (longer than
  // `kMaxRestoreTokenLength`) makes the desktop ask. `parentWindow` names the window the
  // desktop's dialog belongs to ("x11:<id>", "wayland:<handle>"), empty for none. A kind the
  // desktop does not offer fails at once, saying which kind it shares, if any.
  QCoro::Task<PortalScreenCastResult> open(PortalSourceKind kind, std::optional<QString> restoreToken,
                                           QString parentWindow = {});

  // Ends the session now, from our side: a request still unanswered is withdrawn (the desktop
  // closes its dialog), the portal session is closed, and an `open` in progress gives
  // `cancelled` without another call to the portal. `closed` is not emitted.
  void close();
  // Whether `close` was called.
  bool isClosedByApplication() const { return closedByApplication_; }

  // Another connection to the PipeWire remote of the session's stream, once `open` granted it
  // (OpenPipeWireRemote again); none when the portal refuses or the session is gone. Streams
  // read at once each need one of their own: two PipeWire clients on one connection break
  // both. Holds nothing of the session while it waits, so the session may go meanwhile.
  QCoro::Task<std::optional<QDBusUnixFileDescriptor>> openRemote();

  // The longest restore token passed on. The desktops issue short ones (a UUID); a longer
  // one is no token of theirs, and a huge one would not even cross the bus.
  static constexpr qsizetype kMaxRestoreTokenLength = 1024;

 signals:
  // The desktop ended the session (the user stopped sharing). Not emitted by the destructor.
  void closed();

 private slots:
  void handleClosed();

 private:
  QCoro::Task<PortalScreenCastResult> fail(const QString& text);

  // Waits for `request`'s answer; none when the session was closed from our side meanwhile.
  QCoro::Task<std::optional<PortalResponse>> answerOf(PortalRequest& request);
  // Closes the portal session, if one is open, without telling.
  void closePortalSession();

  QDBusConnection bus_;
  QString sessionPath_;
  bool closedByApplication_ = false;
  PortalRequest* pending_ = nullptr;  // the request whose answer `open` waits for
};

}  // namespace vorna::portal
