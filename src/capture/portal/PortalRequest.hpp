#pragma once

#include <qcoro/qcorotask.h>

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace vorna::portal {

// The answer of a portal request: 0 granted, 1 cancelled by the user, 2 ended otherwise.
struct PortalResponse {
  uint code = 2;
  QVariantMap results;
};

// One request of the portal's Request/Response pattern. The request's object path is known
// before the call (from the caller's unique name and a handle token of its own), so the
// Response signal is listened for before the call is made and an early answer is not lost.
// Main thread only; lives until its answer has been awaited.
class PortalRequest : public QObject {
  Q_OBJECT

 public:
  explicit PortalRequest(QDBusConnection bus);
  ~PortalRequest() override;

  // The token to pass as the call's `handle_token`.
  const QString& token() const { return token_; }
  // The answer, once the portal gives it. A bus that drops the portal gives code 2.
  QCoro::Task<PortalResponse> response();
  // The answer once it came (`answered` was emitted), else none.
  const std::optional<PortalResponse>& answer() const { return response_; }
  // Withdraws the request, unless it was answered: the portal is asked to close it (the
  // desktop's dialog goes with it), and it reads as ended otherwise (code 2) at once.
  void withdraw();

 signals:
  void answered();

 private slots:
  void handleResponse(uint response, const QVariantMap& results);
  void handlePortalGone();

 private:
  QDBusConnection bus_;
  QString token_;
  QString path_;
  std::optional<PortalResponse> response_;
};

}  // namespace vorna::portal
