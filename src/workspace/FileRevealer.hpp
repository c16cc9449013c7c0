#pragma once

// Showing files to the user in the desktop's file manager ("Show in File Manager" on the home
// screen, the exported file after an export).
//
// Contract: called on the main thread; returns at once, the file manager is asked
// asynchronously. One file: the file manager shows its folder with that file selected.
// Several files: the folder of the first is shown. `reveal` reports nothing back: a file
// manager that cannot be reached leaves the user where they were; `revealReportingFailure`
// calls its handler, later and on the main thread, with the folder it tried to show when
// nothing could show it, so that the screen can say so. The files are not tested for
// existence first. An empty list does nothing.

#include <filesystem>
#include <functional>
#include <vector>

namespace vorna {

class FileRevealer {
 public:
  virtual ~FileRevealer() = default;

  using RevealFailed = std::function<void(const std::filesystem::path& folder)>;

  virtual void reveal(const std::vector<std::filesystem::path>& files) = 0;
  // As `reveal`, telling `failed` when nothing could show the files. A revealer that cannot
  // tell shows them as `reveal` does.
  virtual void revealReportingFailure(const std::vector<std::filesystem::path>& files, RevealFailed failed) {
    static_cast<void>(failed);
    reveal(files);
  }
};

}  // namespace vorna
