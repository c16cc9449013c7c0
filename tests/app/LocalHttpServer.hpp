#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QUrl>
#include <memory>

namespace vorna::test {

// A self-signed certificate for 127.0.0.1 and its key, made with the openssl command into a
// temporary folder. Empty (null certificate) when that fails.
struct TestCertificate {
  QSslCertificate certificate;
  QSslKey key;

  static TestCertificate make();
};

struct HttpResponse {
  int status = 200;
  QByteArray body;
  QList<std::pair<QByteArray, QByteArray>> headers;
  bool hang = false;  // accept the request and never answer
};

// A tiny HTTP/1.1 server on 127.0.0.1 (with TLS when given a certificate) that answers GET
// requests from a table of paths, one request per connection, and counts what it was asked.
// Unknown paths get 404. Main thread; the test's event loop drives it.
class LocalHttpServer : public QObject {
 public:
  explicit LocalHttpServer(const TestCertificate* tls = nullptr);

  void route(const QString& path, HttpResponse response) { routes_[path] = std::move(response); }
  QUrl url(const QString& path) const;
  int requests(const QString& path) const { return counts_.value(path); }
  int totalRequests() const { return total_; }

 private:
  void onConnection();
  void answer(QTcpSocket* socket, const QByteArray& request);

  std::unique_ptr<QTcpServer> server_;
  QString scheme_;
  QMap<QString, HttpResponse> routes_;
  QMap<QString, int> counts_;
  int total_ = 0;
};

}  // namespace vorna::test
