/*
 * Downloads the feed and its signature side by side and hands over parsed items once both have
 * arrived and the signature matches. The reply that finishes second carries `onFinished` on to
 * verification and parsing. Success and failure both end in `finish`, which stops the deadline,
 * drops the downloads and then runs the completion; `cancel` does the same without running it. The
 * stored completion doubles as the mark that a check is running, so it has to be cleared whenever
 * a check ends.
 */
#include "app/update/UpdateChecker.hpp"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include "app/update/UpdateFeedSignature.hpp"

namespace vorna {

namespace {

constexpr int maxRedirects = 5;
// The base64 of a 64-byte signature takes 88 characters, so the limit leaves ample room for white
// space around it.
constexpr qint64 maxSignatureBytes = 1024;
constexpr int httpOk = 200;

// Extends the path rather than the whole URL text, so a query stays behind the suffix:
// `/feed.json?a=1` becomes `/feed.json.sig?a=1`.
QUrl signatureUrl(const QUrl& feedUrl) {
  QUrl url = feedUrl;
  const QString path = feedUrl.path();
  url.setPath((path.isEmpty() ? QStringLiteral("/") : path) + QStringLiteral(".sig"));
  return url;
}

}  // namespace

UpdateChecker::UpdateChecker(QUrl feedUrl, QByteArray publicKey, UpdateCheckerOptions options, QObject* parent)
    : QObject(parent),
      feedUrl_(std::move(feedUrl)),
      publicKey_(std::move(publicKey)),
      options_(std::move(options)),
      network_(new QNetworkAccessManager(this)) {
  deadline_.setSingleShot(true);
  connect(&deadline_, &QTimer::timeout, this, [this] { finish(std::nullopt); });
}

UpdateChecker::~UpdateChecker() { cancel(); }

void UpdateChecker::check(Completion completion) {
  if (isChecking() || !completion) {
    return;
  }
  completion_ = std::move(completion);
  // Starting from a fresh `Download` drops the previous body and its `complete` mark, which would
  // otherwise let a new check go on before both files have arrived.
  feed_ = Download{};
  feed_.limit = options_.maxFeedBytes;
  signature_ = Download{};
  signature_.limit = maxSignatureBytes;
  deadline_.start(options_.timeout);
  feed_.reply = startDownload(feedUrl_, feed_);
  signature_.reply = startDownload(signatureUrl(feedUrl_), signature_);
}

void UpdateChecker::cancel() {
  completion_ = nullptr;
  deadline_.stop();
  abortDownloads();
}

QNetworkReply* UpdateChecker::startDownload(const QUrl& url, Download& download) {
  QNetworkRequest request(url);
  // Under this policy the reply waits for `redirectAllowed` before it follows a redirect, which
  // gives the handler below the chance to look at the target's scheme.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(maxRedirects);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  // This timeout restarts whenever bytes move, so a slow trickle can outlast it; `deadline_` is
  // what bounds the check as a whole.
  request.setTransferTimeout(static_cast<int>(options_.timeout.count()));
  if (!options_.caCertificates.isEmpty()) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(options_.caCertificates);
    request.setSslConfiguration(tls);
  }
  QNetworkReply* reply = network_->get(request);
  connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& target) {
    if (target.scheme() == QStringLiteral("https")) {
      emit reply->redirectAllowed();
    } else {
      finish(std::nullopt);
    }
  });
  connect(reply, &QNetworkReply::readyRead, this, [this, &download] { onReadyRead(download); });
  connect(reply, &QNetworkReply::finished, this, [this, &download] { onFinished(download); });
  return reply;
}

void UpdateChecker::onReadyRead(Download& download) {
  download.body += download.reply->readAll();
  if (download.body.size() > download.limit) {
    finish(std::nullopt);
  }
}

void UpdateChecker::onFinished(Download& download) {
  QNetworkReply* reply = download.reply;
  // Picks up bytes that came after the last `readyRead`, which is why the size is tested again
  // below.
  download.body += reply->readAll();
  const bool ok = reply->error() == QNetworkReply::NoError &&
                  reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == httpOk &&
                  download.body.size() <= download.limit;
  if (!ok) {
    finish(std::nullopt);
    return;
  }
  download.complete = true;
  if (!feed_.complete || !signature_.complete) {
    return;
  }
  if (!verifyUpdateFeedSignature(feed_.body, signature_.body, publicKey_)) {
    finish(std::nullopt);
    return;
  }
  finish(parseUpdateFeed(feed_.body));
}

void UpdateChecker::finish(std::optional<std::vector<UpdateItem>> result) {
  // The completion is moved out and the downloads are dropped before it runs, so it sees
  // `isChecking()` as false and may start another check without that one being aborted here.
  Completion completion = std::move(completion_);
  completion_ = nullptr;
  deadline_.stop();
  abortDownloads();
  if (completion) {
    completion(std::move(result));
  }
}

void UpdateChecker::abortDownloads() {
  for (Download* download : {&feed_, &signature_}) {
    if (QNetworkReply* reply = download->reply) {
      download->reply = nullptr;
      // `abort` emits `finished`, so the handlers are disconnected first; otherwise `onFinished`
      // would run with a null `reply`. Deletion is deferred because this can run inside one of the
      // reply's own signals.
      disconnect(reply, nullptr, this, nullptr);
      reply->abort();
      reply->deleteLater();
    }
  }
}

}  // namespace vorna
