#pragma once

// The file choosers that the workspace opens: the folder an export goes to and the image of
// a custom watermark. `PortalFileChoosers` (ui/workspace) is the real one, on the desktop's
// own dialog through its portal, with `FileDialogChoosers` (QFileDialog) where no portal runs.
//
// Contract: called on the main thread; each call shows its chooser over the window the user
// works in, attached to it, and returns a task at once: the application goes on meanwhile (no
// event loop of its own runs inside the call, and no input is held back). The task ends when
// the user has closed the chooser: with the chosen path, or none when the user cancelled. A
// chooser either leaves the application usable while it is open or is modal over the window
// and in front of it. Nothing is read from or written to the chosen file or folder. A chooser
// never opens in the process's working directory: the export folder chooser starts in the
// folder it is given, the watermark chooser in the user's pictures. The choosers outlive
// every task they return.

#include <qcoro/qcorotask.h>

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

  // Folders only, one of them, and the user may make a new folder in the chooser. It starts
  // in `startFolder` (the current export folder), or in its nearest existing parent when
  // the folder is not there (yet); in the home folder when none is given.
  virtual QCoro::Task<std::optional<std::filesystem::path>> chooseExportFolder(
      std::optional<std::filesystem::path> startFolder) = 0;

  // One existing file, offered among the image formats that can be read. It starts in the
  // user's Pictures folder, or in the home folder when there is none.
  virtual QCoro::Task<std::optional<std::filesystem::path>> chooseWatermarkImage() = 0;
};

}  // namespace vorna
