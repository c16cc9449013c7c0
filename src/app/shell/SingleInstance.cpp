#include "app/shell/SingleInstance.hpp"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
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

std::filesystem::path SingleInstance::lockPath() const { return libraryRoot_ / kLockFileName; }

SingleInstance::Outcome SingleInstance::acquire(std::chrono::milliseconds handOverTimeout) {
  problem_.clear();
  anotherComputer_.reset();
  anotherComputersLock_.reset();
  std::error_code error;
  std::filesystem::create_directories(libraryRoot_, error);
  if (error) {
    problem_ = "The library folder " + libraryRoot_.string() + " cannot be made: " + error.message() + ".";
    return Outcome::unavailable;
  }

  const std::filesystem::path path = lockPath();
  auto lock = std::make_unique<LibraryLockFile>(path);
  // A lock that has gone is removed and made again; another start may make it first, so this
  // goes round a few times at most.
  for (int round = 0; round < 3; ++round) {
    switch (lock->tryLock()) {
      case LibraryLockFile::Made::locked:
        return takeOver(std::move(lock));
      case LibraryLockFile::Made::failed:
        problem_ = "The lock file " + path.string() +
                   " cannot be written: " + std::generic_category().message(lock->error()) + ".";
        return Outcome::unavailable;
      case LibraryLockFile::Made::taken:
        break;
    }
    const LibraryLockLook look = lock->look();
    switch (look.kind) {
      case LibraryLockLook::Kind::nothing:
        continue;
      case LibraryLockLook::Kind::lockFile:
        break;
      default:
        problem_ = "The lock file " + path.string() + " cannot be taken: " + look.describe() +
                   ". Remove it to use the library.";
        return Outcome::unavailable;
    }
    if (look.holder && !look.holder->isOnThisMachine()) {
      // A lock that its holder holds, where the file system passes locks between machines:
      // that Vorna runs, and the library stays its own.
      if (look.held) {
        problem_ = "The lock file " + path.string() + " is held by Vorna on the computer \"" + look.holder->hostName +
                   "\", which still runs there.";
        return Outcome::unavailable;
      }
      anotherComputer_ = look.holder;
      anotherComputersLock_ = look;
      return Outcome::heldByAnotherComputer;
    }
    // A file without a process in it may be a start of this machine that has only just made
    // it: it is asked first, as a live holder is.
    const bool gone = !look.held && look.holder && look.holder->hasGoneFromThisMachine();
    if (!gone) {
      if (handOver(handOverTimeout)) return Outcome::handedOver;
      if (look.holder) {
        problem_ = "The lock file " + path.string() + " is held by process " + std::to_string(look.holder->processID) +
                   ", which does not answer.";
        return Outcome::unavailable;
      }
      if (look.held) {
        problem_ = "The lock file " + path.string() + " is held by a process that does not answer.";
        return Outcome::unavailable;
      }
      // Empty, held by no one, and no one answers: a write that a crash cut short.
    }
    lock->remove(look);
  }
  problem_ = "The lock file " + path.string() + " cannot be taken: other starts keep making it.";
  return Outcome::unavailable;
}

SingleInstance::Outcome SingleInstance::takeOverFromAnotherComputer(std::chrono::milliseconds handOverTimeout) {
  if (anotherComputersLock_) {
    LibraryLockFile lock(lockPath());
    lock.remove(*anotherComputersLock_);
  }
  return acquire(handOverTimeout);
}

SingleInstance::Outcome SingleInstance::takeOver(std::unique_ptr<LibraryLockFile> lock) {
  lock_ = std::move(lock);
  listen();
  return Outcome::acquired;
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
