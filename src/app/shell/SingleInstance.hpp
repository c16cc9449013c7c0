#pragma once

// One Vorna per project library. Two processes listing one library would each delete what
// the other has just created (listing removes packages without recorded content), and two
// could save one package at once; so the first process holds a lock file in the library
// root for its whole life, and a later start hands over to it and ends.
//
// `acquire`:
// 1. creates the library root when it is missing (nothing else inside it is touched);
// 2. takes "vorna.lock" there (LibraryLockFile: made only where nothing stands, read only as a
//    regular file, never followed or waited on);
// 3. on success listens on a local socket named after the library root, where later starts
//    ask this process to raise its window (`raiseRequested`).
// When the lock is taken, what stands there is judged:
// - a lock of a Vorna of this machine that has gone (its process ended, or the machine started
//   again since) is removed and the lock taken;
// - a lock of a live Vorna of this machine: `acquire` connects to that process's socket, asks
//   it to raise its window, and returns `handedOver` once it has asked. When it does not answer
//   within the bound, `acquire` returns `unavailable`, and the lock stays;
// - a lock of a Vorna on another machine (a home folder shared between machines, or copied
//   from one, with its lock): from here nothing tells whether it still runs there, so
//   `acquire` returns `heldByAnotherComputer` and leaves the choice to the creator:
//   `takeOverFromAnotherComputer` takes the library over, or the start leaves it alone;
// - anything else in the lock's place (a folder, a symbolic link, a named pipe, a device) is
//   left as it is, and `acquire` returns `unavailable`.
// `unavailable` is also returned when no lock file can be written (the root cannot be made,
// or is not writable); the application then runs without a library, and `problem` says what
// is in the way, naming the path and the reason.
//
// Main thread only; the lock and the server last as long as the object.

#include <QObject>
#include <QString>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/LibraryLockFile.hpp"

class QLocalServer;

namespace vorna {

class SingleInstance final : public QObject {
  Q_OBJECT

 public:
  enum class Outcome { acquired, handedOver, heldByAnotherComputer, unavailable };

  static constexpr const char* kLockFileName = "vorna.lock";
  static constexpr const char* kRaiseMessage = "raise\n";

  explicit SingleInstance(std::filesystem::path libraryRoot, QObject* parent = nullptr);
  ~SingleInstance() override;

  // `handOverTimeout` bounds how long a later start waits for the first one to answer.
  Outcome acquire(std::chrono::milliseconds handOverTimeout = std::chrono::milliseconds(3000));
  // After `acquire` returned `heldByAnotherComputer`, and the creator chose to use the library
  // here: removes that computer's lock, when it is still the one judged and no process holds
  // it, and acquires again. Returns what `acquire` returns; `heldByAnotherComputer` again means
  // the lock changed meanwhile.
  Outcome takeOverFromAnotherComputer(std::chrono::milliseconds handOverTimeout = std::chrono::milliseconds(3000));

  // The name of the local socket for a library root: the application's id and a digest of the
  // root, so the same root gives the same name.
  static QString serverName(const std::filesystem::path& libraryRoot);

  const std::filesystem::path& libraryRoot() const { return libraryRoot_; }
  // After `acquire` returned `unavailable`: why, in one sentence naming the path.
  const std::string& problem() const { return problem_; }
  // After `acquire` returned `heldByAnotherComputer`: what the lock says of the Vorna there.
  const std::optional<LibraryLockHolder>& anotherComputer() const { return anotherComputer_; }

 signals:
  // A later start asked this process to show its window.
  void raiseRequested();

 private:
  bool listen();
  Outcome takeOver(std::unique_ptr<LibraryLockFile> lock);
  bool handOver(std::chrono::milliseconds timeout) const;
  void readRequests();
  std::filesystem::path lockPath() const;

  std::filesystem::path libraryRoot_;
  std::string problem_;
  std::optional<LibraryLockHolder> anotherComputer_;
  std::optional<LibraryLockLook> anotherComputersLock_;
  std::unique_ptr<LibraryLockFile> lock_;
  QLocalServer* server_ = nullptr;
};

}  // namespace vorna
