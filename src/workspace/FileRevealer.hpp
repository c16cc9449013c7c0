#pragma once

// Showing files to the user in the desktop's file manager ("Show in File Manager" on the home
// screen, the exported file after an export).
//
// Contract: called on the main thread; returns at once, the file manager is asked
// asynchronously. One file: the file manager shows its folder with that file selected.
// Several files: the folder of the first is shown. Nothing is reported back: a file manager
// that cannot be reached leaves the user where they were. The files are not tested for
// existence first. An empty list does nothing.

#include <filesystem>
#include <vector>

namespace vorna {

class FileRevealer {
 public:
  virtual ~FileRevealer() = default;

  virtual void reveal(const std::vector<std::filesystem::path>& files) = 0;
};

}  // namespace vorna
