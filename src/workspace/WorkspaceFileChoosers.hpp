#pragma once

// The file choosers that the workspace opens: the folder an export goes to and the image of
// a custom watermark. `FileDialogChoosers` (ui/workspace) is the real one, on QFileDialog.
//
// Contract: called on the main thread; each call shows its chooser modally and returns when
// the user has closed it: the chosen path, or none when the user cancelled. Nothing is read
// from or written to the chosen file or folder.

#include <filesystem>
#include <optional>

namespace vorna {

class WorkspaceFileChoosers {
 public:
  static constexpr const char* kExportFolderTitle = "Choose Export Folder";
  static constexpr const char* kExportFolderPrompt = "Export";
  static constexpr const char* kWatermarkImageTitle = "Choose Watermark Image";
  static constexpr const char* kWatermarkImagePrompt = "Choose";

  virtual ~WorkspaceFileChoosers() = default;

  // Folders only, one of them, and the user may make a new folder in the chooser.
  virtual std::optional<std::filesystem::path> chooseExportFolder() = 0;

  // One existing file, offered among the image formats that can be read.
  virtual std::optional<std::filesystem::path> chooseWatermarkImage() = 0;
};

}  // namespace vorna
