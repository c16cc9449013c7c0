#include "app/shell/SingleInstance.hpp"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSysInfo>
#include <QThread>
#include <system_error>

#include "vorna/ApplicationId.hpp"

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
  // The application's id and 80 bits of the digest: short enough for a socket path under any
  // temporary folder.
  return QString::fromLatin1(kApplicationId) + QLatin1Char('-') + QString::fromLatin1(digest.toHex().left(20));
}

namespace {

std::string describe(const std::filesystem::file_status& status) {
  switch (status.type()) {
    case std::filesystem::file_type::directory:
      return "it is a folder";
    case std::filesystem::file_type::symlink:
      return "it is a symbolic link";
    default:
      return "it is not a file";
  }
}

}  // namespace

SingleInstance::Outcome SingleInstance::acquire(std::chrono::milliseconds handOverTimeout) {
  problem_.clear();
  std::error_code error;
  std::filesystem::create_directories(libraryRoot_, error);
  if (error) {
    problem_ = "The library folder " + libraryRoot_.string() + " cannot be made: " + error.message() + ".";
    return Outcome::unavailable;
  }

  const std::filesystem::path path = libraryRoot_ / kLockFileName;
  auto lock = std::make_unique<QLockFile>(QString::fromStdString(path.string()));
  // Held for the whole run: never stale by age, only when its process has gone.
  lock->setStaleLockTime(0);
  if (lock->tryLock(0)) return takeOver(std::move(lock));
  if (lock->error() != QLockFile::LockFailedError) {
    problem_ = "The lock file " + path.string() + " cannot be written.";
    return Outcome::unavailable;
  }
  if (handOver(handOverTimeout)) return Outcome::handedOver;

  // No instance answered: the lock is not one of a live Vorna of this host.
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  if (!error && status.type() != std::filesystem::file_type::regular) {
    problem_ =
        "The lock file " + path.string() + " cannot be taken: " + describe(status) + ". Remove it to use the library.";
    return Outcome::unavailable;
  }
  if (isLockOfAnotherHost(*lock, path) && lock->removeStaleLockFile() && lock->tryLock(0))
    return takeOver(std::move(lock));
  qint64 processID = 0;
  if (lock->getLockInfo(&processID, nullptr, nullptr)) {
    problem_ = "The lock file " + path.string() + " is held by process " + std::to_string(processID) +
               ", which does not answer.";
  } else {
    problem_ = "The lock file " + path.string() + " cannot be taken.";
  }
  return Outcome::unavailable;
}

SingleInstance::Outcome SingleInstance::takeOver(std::unique_ptr<QLockFile> lock) {
  lock_ = std::move(lock);
  listen();
  return Outcome::acquired;
}

bool SingleInstance::isLockOfAnotherHost(QLockFile& lock, const std::filesystem::path& path) {
  qint64 processID = 0;
  QString hostName;
  // A lock file that cannot be read is a write that a crash cut short: no live process holds it.
  if (!lock.getLockInfo(&processID, &hostName, nullptr)) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error));
  }
  return !hostName.isEmpty() && hostName != QSysInfo::machineHostName();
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
