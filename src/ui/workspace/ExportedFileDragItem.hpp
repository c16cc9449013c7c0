#pragma once

// The exported file on the export's result card as an item the user can drag into another
// application (a browser's upload page, a file manager, a chat): the icon of the file's type
// and its name (for several files, the first one's icon and "<n> files"). Pressing it and
// moving past the platform's drag distance drags the files as `text/uri-list`, with the
// item's picture under the pointer; the drop target copies or links them (never moves: the
// files stay where the export wrote them). Nothing is written or read here.
//
// A plain view of the files it is given; the caller hides it when there are none.

#include <QWidget>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QMimeData;

namespace vorna {

class ExportedFileDragItem final : public QWidget {
  Q_OBJECT
 public:
  explicit ExportedFileDragItem(QWidget* parent = nullptr);

  void setFiles(const std::vector<std::filesystem::path>& files);
  const std::vector<std::filesystem::path>& files() const { return files_; }
  QLabel& name() const { return *name_; }
  QLabel& icon() const { return *icon_; }

  // What a drag of `files` carries: their URLs (text/uri-list).
  static std::unique_ptr<QMimeData> dragData(const std::vector<std::filesystem::path>& files);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::vector<std::filesystem::path> files_;
  QLabel* icon_ = nullptr;
  QLabel* name_ = nullptr;
  std::optional<QPoint> pressedAt_;
};

}  // namespace vorna
