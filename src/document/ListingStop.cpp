/*
 * Lets one thread end a listing that runs on another. Deletions and the stop request take turns on
 * one mutex, while a file system wrapper polls a stop token and throws before forwarding an
 * operation, apart from the user data directory query. The token of the stop source connects the
 * two.
 */
#include "document/ListingStop.hpp"

#include <utility>

namespace vorna {
namespace fs = std::filesystem;

// Taking the lock makes this wait for a removal that unlessStopped is running; after it returns,
// none can start there.
void ListingStop::requestStop() {
  std::lock_guard guard(lock_);
  source_.request_stop();
}

// The check and the removal share one lock, so a stop cannot fall between them. `remove` must not
// call back into either locking method of this object, as the mutex is not recursive. If it
// throws, the guard releases the lock and the exception reaches the caller.
bool ListingStop::unlessStopped(const std::function<void()>& remove) {
  std::lock_guard guard(lock_);
  if (source_.stop_requested()) return false;
  remove();
  return true;
}

namespace {

class StoppingFileSystem final : public FileSystem {
 public:
  StoppingFileSystem(std::stop_token stop, std::shared_ptr<FileSystem> files)
      : stop_(std::move(stop)), files_(std::move(files)) {}

  std::optional<fs::path> userDataDirectory() const override { return files_->userDataDirectory(); }
  bool exists(const fs::path& path) const override { return checked().exists(path); }
  void createDirectories(const fs::path& path) override { checked().createDirectories(path); }
  std::vector<DirectoryEntry> listDirectory(const fs::path& path) const override {
    return checked().listDirectory(path);
  }
  std::string readFile(const fs::path& path) const override { return checked().readFile(path); }
  void readFileInto(const fs::path& path, std::string& contents) const override {
    checked().readFileInto(path, contents);
  }
  std::string readPickedFile(const fs::path& path) const override { return checked().readPickedFile(path); }
  void writeNewFile(const fs::path& path, std::string_view contents) override {
    checked().writeNewFile(path, contents);
  }
  void replaceFile(const fs::path& from, const fs::path& to) override { checked().replaceFile(from, to); }
  void syncDirectory(const fs::path& path) override { checked().syncDirectory(path); }
  void moveItem(const fs::path& from, const fs::path& to) override { checked().moveItem(from, to); }
  void removeItem(const fs::path& path) override { checked().removeItem(path); }
  void removeAll(const fs::path& path) override { checked().removeAll(path); }

 private:
  // The check comes only before an operation, so one already under way runs to its end. Constness
  // does not pass through the shared pointer, which lets the const reads and the writes share this
  // method.
  FileSystem& checked() const {
    if (stop_.stop_requested()) throw ListingStopped();
    return *files_;
  }

  std::stop_token stop_;
  std::shared_ptr<FileSystem> files_;
};

}  // namespace

std::shared_ptr<FileSystem> stoppingAt(std::stop_token stop, std::shared_ptr<FileSystem> files) {
  return std::make_shared<StoppingFileSystem>(std::move(stop), std::move(files));
}

}  // namespace vorna
