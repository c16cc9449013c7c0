#pragma once

// One Vorna per project library. Two processes listing one library would each delete what
// the other has just created (listing removes packages without recorded content), and two
// could save one package at once; so the first process holds a lock file in the library
// root for its whole life, and a later start hands over to it and ends.
//
// `acquire`:
// 1. creates the library root when it is missing (nothing else inside it is touched);
// 2. takes "vorna.lock" there with QLockFile; a lock left by a process that no longer runs
//    is taken over (QLockFile checks the recorded process id and name);
// 3. on success listens on a local socket named after the library root, where later starts
//    ask this process to raise its window (`raiseRequested`).
// When the lock is held by another process, `acquire` connects to that process's socket, asks
// it to raise its window, and returns `handedOver` once it has asked. When no instance answers
// within the bound, the lock is not a live lock of this host:
// - a lock file left by a process on another host (a home folder shared between two
//   machines, after a crash on one of them) is taken over;
// - anything else in the lock's place (a folder, a symbolic link, a lock of this host whose
//   process does not answer) is left as it is, and `acquire` returns `unavailable`.
// `unavailable` is also returned when no lock file can be written (the root cannot be made,
// or is not writable); the application then runs without a library, and `problem` says what
// is in the way, naming the path and the reason.
//
// Main thread only; the lock and the server last as long as the object.

#include <QLockFile>
#include <QObject>
#include <QString>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

class QLocalServer;

namespace vorna {

class SingleInstance final : public QObject {
  Q_OBJECT

 public:
  enum class Outcome { acquired, handedOver, unavailable };

  static constexpr const char* kLockFileName = "vorna.lock";
  static constexpr const char* kRaiseMessage = "raise\n";

  explicit SingleInstance(std::filesystem::path libraryRoot, QObject* parent = nullptr);
  ~SingleInstance() override;

  // `handOverTimeout` bounds how long a later start waits for the first one to answer.
  Outcome acquire(std::chrono::milliseconds handOverTimeout = std::chrono::milliseconds(3000));

  // The name of the local socket for a library root: the application's id and a digest of the
  // root, so the same root gives the same name.
  static QString serverName(const std::filesystem::path& libraryRoot);

  const std::filesystem::path& libraryRoot() const { return libraryRoot_; }
  // After `acquire` returned `unavailable`: why, in one sentence naming the path.
  const std::string& problem() const { return problem_; }

 signals:
  // A later start asked this process to show its window.
  void raiseRequested();

 private:
  bool listen();
  Outcome takeOver(std::unique_ptr<QLockFile> lock);
  // Whether what stands in the lock's place is a lock file left by a process on another host.
  static bool isLockOfAnotherHost(QLockFile& lock, const std::filesystem::path& path);
  bool handOver(std::chrono::milliseconds timeout) const;
  void readRequests();

  std::filesystem::path libraryRoot_;
  std::string problem_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
};

}  // namespace vorna
