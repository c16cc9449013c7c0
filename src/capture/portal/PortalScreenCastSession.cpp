/*
 * Runs the portal's screen cast conversation as one coroutine, `open`, whose steps build on each
 * other: the offer decides whether to go on, CreateSession yields the path that the later calls
 * name, and Start yields the stream. A step that uses a portal request first awaits the method's
 * reply and then, through `answerOf`, the request's answer. `close` may run during any of these
 * waits, so `open` checks `closedByApplication_` when it resumes. A non-empty `sessionPath_` means
 * that there is a portal session to close.
 */
#include "capture/portal/PortalScreenCastSession.hpp"

#include <qcoro/qcorodbuspendingreply.h>

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QRandomGenerator>
#include <memory>

#include "capture/portal/PortalRequest.hpp"

namespace vorna::portal {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

// Source types and cursor modes are bit flags: `offer` tests them against the portal's masks, and
// SelectSources sends a single one of each.
constexpr uint kMonitorType = 1;
constexpr uint kWindowType = 2;
constexpr uint kEmbeddedCursor = 2;
constexpr uint kPersistUntilRevoked = 2;

constexpr const char* kNoPortal = "Screen sharing is not available on this desktop.";
constexpr const char* kRefused = "The desktop refused to share the screen.";
constexpr const char* kNoStream = "The desktop shared no screen.";
constexpr const char* kUnreachable = "The desktop's screen sharing cannot be reached.";

// A call the portal answered with an error: its own words, where it gives them.
QString callFailure(const QDBusError& error) {
  if (error.message().isEmpty()) return QStringLiteral("The desktop could not share the screen.");
  return QStringLiteral("The desktop could not share the screen: %1").arg(error.message());
}

QDBusMessage screenCastCall(const QString& method) {
  return QDBusMessage::createMethodCall(kService, kPath, kScreenCast, method);
}

// Reads one property of the screen cast interface. A failed call and a value that does not convert
// to a number both give none, which `offer` takes as nothing offered.
QCoro::Task<std::optional<uint>> readUintProperty(QDBusConnection bus, const QString& name) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("Get"));
  call << kScreenCast << name;
  QDBusPendingReply<QDBusVariant> reply = bus.asyncCall(call);
  co_await reply;
  if (reply.isError()) co_return std::nullopt;
  bool ok = false;
  const uint value = reply.value().variant().toUInt(&ok);
  co_return ok ? std::optional<uint>(value) : std::nullopt;
}

// Where the portal makes the session of the handle token `token` for the caller on `bus`.
QString sessionPathFor(const QDBusConnection& bus, const QString& token) {
  // For the unique name ":1.42" and the token "abc" the path ends in "session/1_42/abc". `open`
  // needs this when it is closed before the portal has told it the session's handle.
  QString sender = bus.baseService().mid(1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  return QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2").arg(sender, token);
}

struct StartedStream {
  std::uint32_t nodeId = 0;
  int width = 0;
  int height = 0;
};

// The first entry of Start's `streams` (a(ua{sv})).
std::optional<StartedStream> firstStream(const QVariant& value) {
  // A response without `streams` arrives here as an invalid variant and gives none, as an empty
  // array does.
  if (!value.canConvert<QDBusArgument>()) return std::nullopt;
  const auto argument = value.value<QDBusArgument>();
  std::optional<StartedStream> first;
  argument.beginArray();
  while (!argument.atEnd()) {
    StartedStream stream;
    QVariantMap properties;
    argument.beginStructure();
    argument >> stream.nodeId >> properties;
    argument.endStructure();
    // The size is optional: without it the stream keeps 0 by 0, which the grant passes on as
    // unknown.
    const QVariant size = properties.value(QStringLiteral("size"));
    if (size.canConvert<QDBusArgument>()) {
      const auto pair = size.value<QDBusArgument>();
      pair.beginStructure();
      pair >> stream.width >> stream.height;
      pair.endStructure();
    }
    // Later entries are still read, so that the array is consumed to its end, but they do not
    // replace the first.
    if (!first) first = stream;
  }
  argument.endArray();
  return first;
}

}  // namespace

PortalScreenCastSession::PortalScreenCastSession(QDBusConnection bus) : bus_(std::move(bus)) {}

PortalScreenCastSession::~PortalScreenCastSession() { closePortalSession(); }

void PortalScreenCastSession::closePortalSession() {
  // The path is cleared below, so a second call, such as the destructor's after `close`, sends
  // nothing.
  if (sessionPath_.isEmpty()) return;
  // Unsubscribed before Close is sent, so that a Closed signal following our own call does not
  // reach `handleClosed` and emit `closed`.
  bus_.disconnect(kService, sessionPath_, kSession, QStringLiteral("Closed"), this, SLOT(handleClosed()));
  bus_.asyncCall(QDBusMessage::createMethodCall(kService, sessionPath_, kSession, QStringLiteral("Close")));
  sessionPath_.clear();
}

void PortalScreenCastSession::close() {
  // Set before the withdrawal, which emits `answered` at once: the `open` that this resumes must
  // already find the flag, or it would take the withdrawn request for a refusal.
  closedByApplication_ = true;
  if (pending_ != nullptr) pending_->withdraw();
  closePortalSession();
}

QCoro::Task<std::optional<PortalResponse>> PortalScreenCastSession::answerOf(PortalRequest& request) {
  // `request` belongs to a block of `open`. The pointer is cleared as soon as the answer is there,
  // before that block ends and destroys the request, so `close` never withdraws one that is gone.
  pending_ = &request;
  const PortalResponse response = co_await request.response();
  pending_ = nullptr;
  if (closedByApplication_) co_return std::nullopt;
  co_return response;
}

QCoro::Task<PortalScreenCastOffer> PortalScreenCastSession::offer(QDBusConnection bus) {
  PortalScreenCastOffer offer;
  const std::optional<uint> types = co_await readUintProperty(bus, QStringLiteral("AvailableSourceTypes"));
  const std::optional<uint> cursors = co_await readUintProperty(bus, QStringLiteral("AvailableCursorModes"));
  // A mask of 3 offers both kinds, 1 displays alone and 2 windows alone; a property that could not
  // be read offers neither.
  offer.displays = types && (*types & kMonitorType) != 0;
  offer.windows = types && (*types & kWindowType) != 0;
  offer.embeddedCursor = cursors && (*cursors & kEmbeddedCursor) != 0;
  co_return offer;
}

QCoro::Task<PortalScreenCastResult> PortalScreenCastSession::fail(const QString& text) {
  co_return PortalScreenCastResult{PortalOutcome::failed, std::nullopt, text};
}

QCoro::Task<PortalScreenCastResult> PortalScreenCastSession::open(PortalSourceKind kind,
                                                                  std::optional<QString> restoreToken,
                                                                  QString parentWindow) {
  // The result for each point below where `open` resumes and finds that `close` was called.
  const PortalScreenCastResult closedMeanwhile{PortalOutcome::cancelled, std::nullopt, {}};
  const PortalScreenCastOffer offered = co_await offer(bus_);
  if (closedByApplication_) co_return closedMeanwhile;
  if (!(kind == PortalSourceKind::display ? offered.displays : offered.windows)) {
    // A desktop that shares the other kind says so; one that shares nothing has no portal.
    const char* text = kNoPortal;
    // The kind asked for is not offered here, so at most one of these two conditions holds and
    // neither text can overwrite the other.
    if (offered.displays) text = kDisplaysOnlyText;
    if (offered.windows) text = kWindowsOnlyText;
    co_return co_await fail(QString::fromLatin1(text));
  }

  // CreateSession
  {
    auto request = std::make_unique<PortalRequest>(bus_);
    QDBusMessage call = screenCastCall(QStringLiteral("CreateSession"));
    // Chosen by us and separate from the request's token, so that the session's path can be worked
    // out even if its answer is never read.
    const QString sessionToken =
        QStringLiteral("vorna%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    call << QVariantMap{{QStringLiteral("handle_token"), request->token()},
                        {QStringLiteral("session_handle_token"), sessionToken}};
    QDBusPendingReply<QDBusObjectPath> reply = bus_.asyncCall(call);
    co_await reply;
    if (closedByApplication_) co_return closedMeanwhile;
    if (reply.isError()) co_return co_await fail(callFailure(reply.error()));
    // The reply above only tells that the call was accepted; the outcome comes with the Response
    // signal. It may have come already, in which case the request has kept it and this does not
    // wait.
    const std::optional<PortalResponse> response = co_await answerOf(*request);
    if (!response) {
      // The portal makes the session before it answers: one it made meanwhile, at the path its
      // handle token gives it, is closed too.
      sessionPath_ = sessionPathFor(bus_, sessionToken);
      closePortalSession();
      co_return closedMeanwhile;
    }
    // Code 1 fails here too, while the two steps after this one report it as cancelled by the
    // user.
    if (response->code != 0) co_return co_await fail(QString::fromLatin1(kRefused));
    sessionPath_ = response->results.value(QStringLiteral("session_handle")).toString();
    if (sessionPath_.isEmpty()) co_return co_await fail(QString::fromLatin1(kRefused));
    bus_.connect(kService, sessionPath_, kSession, QStringLiteral("Closed"), this, SLOT(handleClosed()));
  }

  // SelectSources. A token the portal refuses outright (not one it issued in its form) is
  // dropped, so that the desktop asks as it does for a token it no longer knows.
  for (bool withToken = restoreToken && !restoreToken->isEmpty() && restoreToken->size() <= kMaxRestoreTokenLength;;
       withToken = false) {
    // Each round needs a new request, since a handle token and the path made from it stand for a
    // single call.
    auto request = std::make_unique<PortalRequest>(bus_);
    QVariantMap options{{QStringLiteral("handle_token"), request->token()},
                        {QStringLiteral("types"), kind == PortalSourceKind::display ? kMonitorType : kWindowType},
                        {QStringLiteral("multiple"), false},
                        {QStringLiteral("persist_mode"), kPersistUntilRevoked}};
    // Left out where the portal does not offer it, so that the call does not ask for an
    // unsupported mode.
    if (offered.embeddedCursor) options.insert(QStringLiteral("cursor_mode"), kEmbeddedCursor);
    // A token of 1024 characters is still sent; one of 1025, or an empty one, starts the loop
    // without a token.
    if (withToken) options.insert(QStringLiteral("restore_token"), *restoreToken);
    QDBusMessage call = screenCastCall(QStringLiteral("SelectSources"));
    call << QVariant::fromValue(QDBusObjectPath(sessionPath_)) << options;
    QDBusPendingReply<QDBusObjectPath> reply = bus_.asyncCall(call);
    co_await reply;
    if (closedByApplication_) co_return closedMeanwhile;
    // There is one retry at most: `continue` sets `withToken` to false, so an error in the second
    // round reaches the next line and fails.
    if (reply.isError() && withToken) continue;
    if (reply.isError()) co_return co_await fail(callFailure(reply.error()));
    const std::optional<PortalResponse> response = co_await answerOf(*request);
    if (!response) co_return closedMeanwhile;
    if (response->code == 1) co_return PortalScreenCastResult{PortalOutcome::cancelled, std::nullopt, {}};
    if (response->code != 0) co_return co_await fail(QString::fromLatin1(kRefused));
    break;
  }

  // Start: the desktop's dialog, unless the token restores the earlier choice.
  PortalScreenCastGrant grant;
  grant.kind = kind;
  {
    auto request = std::make_unique<PortalRequest>(bus_);
    QDBusMessage call = screenCastCall(QStringLiteral("Start"));
    call << QVariant::fromValue(QDBusObjectPath(sessionPath_)) << parentWindow
         << QVariantMap{{QStringLiteral("handle_token"), request->token()}};
    QDBusPendingReply<QDBusObjectPath> reply = bus_.asyncCall(call);
    co_await reply;
    if (closedByApplication_) co_return closedMeanwhile;
    if (reply.isError()) co_return co_await fail(callFailure(reply.error()));
    const std::optional<PortalResponse> response = co_await answerOf(*request);
    if (!response) co_return closedMeanwhile;
    if (response->code == 1) co_return PortalScreenCastResult{PortalOutcome::cancelled, std::nullopt, {}};
    if (response->code != 0) co_return co_await fail(QString::fromLatin1(kRefused));
    const std::optional<StartedStream> stream = firstStream(response->results.value(QStringLiteral("streams")));
    if (!stream) co_return co_await fail(QString::fromLatin1(kNoStream));
    // The kind asked for stands: the stream's `source_type` is not trusted to say it.
    grant.nodeId = stream->nodeId;
    grant.width = stream->width;
    grant.height = stream->height;
    const QString token = response->results.value(QStringLiteral("restore_token")).toString();
    // Without a token the grant holds none, rather than an empty string, so a caller can tell that
    // there is nothing to give back next time.
    if (!token.isEmpty()) grant.restoreToken = token;
  }

  // OpenPipeWireRemote
  {
    QDBusMessage call = screenCastCall(QStringLiteral("OpenPipeWireRemote"));
    call << QVariant::fromValue(QDBusObjectPath(sessionPath_)) << QVariantMap();
    // This method returns its result in the reply itself, with no request object, so there is no
    // `answerOf` here and nothing for `close` to withdraw.
    QDBusPendingReply<QDBusUnixFileDescriptor> reply = bus_.asyncCall(call);
    co_await reply;
    if (closedByApplication_) co_return closedMeanwhile;
    if (reply.isError()) co_return co_await fail(callFailure(reply.error()));
    // A reply without an error may still carry no usable descriptor, and the stream cannot be read
    // without one.
    if (!reply.value().isValid()) co_return co_await fail(QString::fromLatin1(kUnreachable));
    grant.pipeWire = reply.value();
  }
  co_return PortalScreenCastResult{PortalOutcome::granted, std::move(grant), {}};
}

QCoro::Task<std::optional<QDBusUnixFileDescriptor>> PortalScreenCastSession::openRemote() {
  // The path is empty before `open` has created the session and again once either side has closed
  // it.
  if (sessionPath_.isEmpty()) co_return std::nullopt;
  QDBusMessage call = screenCastCall(QStringLiteral("OpenPipeWireRemote"));
  call << QVariant::fromValue(QDBusObjectPath(sessionPath_)) << QVariantMap();
  QDBusPendingReply<QDBusUnixFileDescriptor> reply = bus_.asyncCall(call);
  // The session may be destroyed during this wait, so the lines after it must use locals alone and
  // no member.
  co_await reply;
  if (reply.isError() || !reply.value().isValid()) co_return std::nullopt;
  co_return reply.value();
}

void PortalScreenCastSession::handleClosed() {
  // Needs the path, so it comes before the clearing. With the path empty, a later `close` or the
  // destructor sends no Close for a session the desktop has already ended.
  bus_.disconnect(kService, sessionPath_, kSession, QStringLiteral("Closed"), this, SLOT(handleClosed()));
  sessionPath_.clear();
  // Emitted last, so that a listener finds the session already without a path.
  // `closedByApplication_` stays as it was, which tells this end from one through `close`.
  emit closed();
}

}  // namespace vorna::portal
