#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "app/update/UpdateFeed.hpp"

class QNetworkAccessManager;
class QNetworkReply;

namespace vorna {

struct UpdateCheckerOptions {
  // Certificate authorities trusted for the feed's TLS connection; empty means the system's.
  QList<QSslCertificate> caCertificates;
  // The whole check (feed and signature together) is abandoned after this long.
  std::chrono::milliseconds timeout{15000};
  // Largest feed read; a longer answer fails the check. The signature file is read up to 1 KiB.
  qint64 maxFeedBytes = 256 * 1024;
};

// Fetches the update feed and its detached signature over https and hands back the feed's
// items once the signature over the exact bytes has been verified. Nothing is parsed before
// that. Redirects are followed only to https URLs, at most five.
//
// Main thread only: `check` returns at once and `completion` runs later on the main thread,
// exactly once per check unless the check is cancelled. A failure of any kind (network, TLS,
// HTTP status, size, timeout, signature, JSON) gives none. The checker never writes a file and
// never runs anything it fetched.
class UpdateChecker : public QObject {
  Q_OBJECT

 public:
  using Completion = std::function<void(std::optional<std::vector<UpdateItem>>)>;

  // `feedUrl` must be https and `publicKey` the decoded 32-byte key; the manager checks both.
  UpdateChecker(QUrl feedUrl, QByteArray publicKey, UpdateCheckerOptions options, QObject* parent = nullptr);
  ~UpdateChecker() override;

  // Starts a check. Ignored while one is running.
  void check(Completion completion);
  // Abandons the running check without calling its completion.
  void cancel();
  bool isChecking() const { return completion_ != nullptr; }

 private:
  struct Download {
    QNetworkReply* reply = nullptr;
    QByteArray body;
    qint64 limit = 0;
    bool complete = false;
  };

  QNetworkReply* startDownload(const QUrl& url, Download& download);
  void onReadyRead(Download& download);
  void onFinished(Download& download);
  void finish(std::optional<std::vector<UpdateItem>> result);
  void abortDownloads();

  QUrl feedUrl_;
  QByteArray publicKey_;
  UpdateCheckerOptions options_;
  QNetworkAccessManager* network_;
  QTimer deadline_;
  Download feed_;
  Download signature_;
  Completion completion_;
};

}  // namespace vorna
