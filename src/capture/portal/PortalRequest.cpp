/*
 * Turns the portal's signalled answer into one a coroutine can await. The constructor fixes the
 * request path and subscribes to it. From then on the portal's signal, a withdrawal or the portal
 * leaving the bus can settle the answer: the first to come sets `response_` and emits `answered`,
 * and later ones find it set and return.
 */
#include "capture/portal/PortalRequest.hpp"

#include <qcoro/qcorosignal.h>

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QRandomGenerator>

namespace vorna::portal {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");

}  // namespace

PortalRequest::PortalRequest(QDBusConnection bus) : bus_(std::move(bus)) {
  token_ = QStringLiteral("vorna%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
  // The unique name ":1.42" gives "1_42": the colon is cut and dots become underscores, as in the
  // portal's request paths.
  QString sender = bus_.baseService().mid(1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  path_ = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token_);
  bus_.connect(kPortalService, path_, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
               this, SLOT(handleResponse(uint, QVariantMap)));
  auto* watcher = new QDBusServiceWatcher(kPortalService, bus_, QDBusServiceWatcher::WatchForUnregistration, this);
  connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, &PortalRequest::handlePortalGone);
}

PortalRequest::~PortalRequest() {
  bus_.disconnect(kPortalService, path_, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                  this, SLOT(handleResponse(uint, QVariantMap)));
}

QCoro::Task<PortalResponse> PortalRequest::response() {
  // An answer that came earlier has already emitted `answered`, so awaiting the signal then would
  // never end.
  if (!response_) co_await qCoro(this, &PortalRequest::answered);
  co_return *response_;
}

void PortalRequest::handleResponse(uint response, const QVariantMap& results) {
  if (response_) return;
  response_ = PortalResponse{response, results};
  emit answered();
}

void PortalRequest::withdraw() {
  if (response_) return;
  bus_.asyncCall(QDBusMessage::createMethodCall(kPortalService, path_, QStringLiteral("org.freedesktop.portal.Request"),
                                                QStringLiteral("Close")));
  // Set without waiting for Close to be answered.
  response_ = PortalResponse{};
  emit answered();
}

void PortalRequest::handlePortalGone() {
  if (response_) return;
  response_ = PortalResponse{};
  emit answered();
}

}  // namespace vorna::portal
