#include "app/shell/SingleInstance.hpp"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <system_error>

namespace vorna {

SingleInstance::SingleInstance(std::filesystem::path libraryRoot, QObject* parent)
    : QObject(parent), libraryRoot_(std::move(libraryRoot)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const std::filesystem::path& libraryRoot) {
  std::error_code error;
  auto canonical = std::filesystem::weakly_canonical(libraryRoot, error);
  if (error) canonical = libraryRoot.lexically_normal();
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromStdString(canonical.string()), QCryptographicHash::Sha256);
  // Short enough for a socket path under any temporary folder.
  return QStringLiteral("vorna-") + QString::fromLatin1(digest.toHex().left(24));
}

SingleInstance::Outcome SingleInstance::acquire(std::chrono::milliseconds handOverTimeout) {
  std::error_code error;
  std::filesystem::create_directories(libraryRoot_, error);
  if (error) return Outcome::unavailable;

  auto lock = std::make_unique<QLockFile>(QString::fromStdString((libraryRoot_ / kLockFileName).string()));
  // Held for the whole run: never stale by age, only when its process has gone.
  lock->setStaleLockTime(0);
  if (lock->tryLock(0)) {
    lock_ = std::move(lock);
    listen();
    return Outcome::acquired;
  }
  if (lock->error() != QLockFile::LockFailedError) return Outcome::unavailable;
  handOver(handOverTimeout);
  return Outcome::handedOver;
}

bool SingleInstance::listen() {
  const QString name = serverName(libraryRoot_);
  // We hold the lock, so a socket of that name was left by a process that has gone.
  QLocalServer::removeServer(name);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::readRequests);
  return server_->listen(name);
}

void SingleInstance::readRequests() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // Only the one request exists; anything else a client sends is ignored.
      while (socket->canReadLine()) {
        if (socket->readLine(64) == kRaiseMessage) emit raiseRequested();
      }
      if (socket->bytesAvailable() > 64) socket->abort();
    });
  }
}

bool SingleInstance::handOver(std::chrono::milliseconds timeout) const {
  // The first process may hold the lock a moment before it listens: try until the deadline.
  const QDeadlineTimer deadline(timeout);
  const QString name = serverName(libraryRoot_);
  while (!deadline.hasExpired()) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (socket.waitForConnected(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
      socket.write(kRaiseMessage);
      const bool sent = socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
      socket.disconnectFromServer();
      if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(200);
      return sent;
    }
    QThread::msleep(50);
  }
  return false;
}

}  // namespace vorna
