/*
 * Answers HTTP requests on the loopback address from a table of canned responses, over plain TCP
 * or TLS, so that tests need no outside network. The constructor picks the kind of server and
 * starts listening; after that the event loop drives everything. Each connection collects bytes
 * until the request head is complete, then gets one answer, which also updates the request counts.
 */
#include "LocalHttpServer.hpp"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpSocket>

#include "support/TempDir.hpp"

namespace vorna::test {

TestCertificate TestCertificate::make() {
  TempDir dir;
  const QString keyPath = QString::fromStdString((dir / "key.pem").string());
  const QString certificatePath = QString::fromStdString((dir / "cert.pem").string());
  QProcess openssl;
  // The key is P-256, which the QSsl::Ec argument below must match, and -nodes leaves it
  // unencrypted, so reading it takes no passphrase. The address is in subjectAltName because
  // clients check an IP host against that entry.
  openssl.start(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                 QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                 QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                 QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                 keyPath, QStringLiteral("-out"), certificatePath});
  // waitForFinished also returns false when openssl could not be started, so a machine without it
  // gets the null certificate too.
  if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
    return TestCertificate{QSslCertificate(), QSslKey()};
  }
  QFile keyFile(keyPath);
  QFile certificateFile(certificatePath);
  if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly)) {
    return TestCertificate{QSslCertificate(), QSslKey()};
  }
  return {QSslCertificate(certificateFile.readAll(), QSsl::Pem), QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem)};
}

LocalHttpServer::LocalHttpServer(const TestCertificate* tls)
    : scheme_(tls ? QStringLiteral("https") : QStringLiteral("http")) {
  if (tls) {
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(tls->certificate);
    configuration.setPrivateKey(tls->key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(configuration);
    server_ = std::move(server);
  } else {
    server_ = std::make_unique<QTcpServer>();
  }
  connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, &LocalHttpServer::onConnection);
  // Port 0 lets the system pick a free port, which url() reads back from the server.
  server_->listen(QHostAddress::LocalHost, 0);
}

QUrl LocalHttpServer::url(const QString& path) const {
  return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme_).arg(server_->serverPort()).arg(path));
}

void LocalHttpServer::onConnection() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    socket->setParent(this);
    // A request may arrive in several pieces, so each connection has its own buffer and flag, kept
    // alive by the lambda's copies.
    auto request = std::make_shared<QByteArray>();
    auto answered = std::make_shared<bool>(false);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, request, answered] {
      *request += socket->readAll();
      if (!*answered && request->contains("\r\n\r\n")) {
        *answered = true;
        answer(socket, *request);
      }
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

void LocalHttpServer::answer(QTcpSocket* socket, const QByteArray& request) {
  const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
  const QString path = requestLine.size() >= 2 ? QString::fromLatin1(requestLine[1]) : QString();
  // Counted before the lookup, so unknown paths and hanging routes count too. For "GET /feed?x=1
  // HTTP/1.1" the key is "/feed?x=1", query included.
  ++total_;
  ++counts_[path];
  const auto found = routes_.constFind(path);
  const HttpResponse response = found != routes_.cend() ? *found : HttpResponse{404, "not found", {}, false};
  if (response.hang) {
    return;
  }
  QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
  head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
  head += "Connection: close\r\n";
  for (const auto& [name, value] : response.headers) {
    head += name + ": " + value + "\r\n";
  }
  socket->write(head + "\r\n" + response.body);
  // Closes only after the pending bytes are written; the disconnected signal then deletes the
  // socket.
  socket->disconnectFromHost();
}

}  // namespace vorna::test
