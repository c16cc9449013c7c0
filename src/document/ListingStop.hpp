#pragma once

// The stop of a listing of the library that runs on a thread of its own (see
// `ProjectLibraryStore::listProjects`), exact about what the listing still does once stopped:
// it reads no further document and deletes nothing. The thread that stops it does not wait
// for a read under way; it waits only for a deletion under way (a package with nothing to
// keep: a few small documents), so that once `requestStop` has returned the package it looks
// at is safe from the listing.
//
// Any thread. The listing holds it by a shared pointer beside its stopper.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <stop_token>

#include "document/FileSystem.hpp"

namespace vorna {

// Thrown inside a listing that was stopped, at the next file operation; the listing ends.
class ListingStopped : public std::runtime_error {
 public:
  ListingStopped() : std::runtime_error("The listing was stopped") {}
};

class ListingStop {
 public:
  // From now on nothing more is read or deleted (see above).
  void requestStop();
  bool stopRequested() const { return source_.stop_requested(); }
  std::stop_token token() const { return source_.get_token(); }

  // Runs `remove` unless a stop has been requested; a stop asked meanwhile waits for it.
  // Whether it ran.
  bool unlessStopped(const std::function<void()>& remove);

 private:
  std::mutex lock_;  // held by a deletion, and by a stop while it is asked
  std::stop_source source_;
};

// `files` for a listing: every operation first throws ListingStopped once `stop` is
// requested, so a listing ends at its next file operation, inside a package too.
std::shared_ptr<FileSystem> stoppingAt(std::stop_token stop, std::shared_ptr<FileSystem> files);

}  // namespace vorna
