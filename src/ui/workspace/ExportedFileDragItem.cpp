/*
 * Shows the files as an icon and a name, and turns a press and a move into a drag of their URLs.
 * The three mouse handlers share pressedAt_: a left press sets it while there are files, and a
 * release or the start of a drag clears it, so each press starts at most one drag.
 */
#include "ui/workspace/ExportedFileDragItem.hpp"

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include "ui/style/TextStyles.hpp"

namespace vorna {

namespace {

constexpr int kIconSize = 32;

QString localName(const std::filesystem::path& path) { return QFile::decodeName(path.c_str()); }

}  // namespace

ExportedFileDragItem::ExportedFileDragItem(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("exportedFileDragItem"));
  setCursor(Qt::OpenHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(8);
  icon_ = new QLabel(this);
  icon_->setFixedSize(kIconSize, kIconSize);
  name_ = new QLabel(this);
  name_->setObjectName(QStringLiteral("exportedFileName"));
  name_->setFont(textFont(TextStyle::caption, TextWeight::medium));
  name_->setTextFormat(Qt::PlainText);
  row->addWidget(icon_);
  row->addWidget(name_, 1);
}

// The overlay calls this on every refresh, so an unchanged list skips the icon lookup.
void ExportedFileDragItem::setFiles(const std::vector<std::filesystem::path>& files) {
  if (files == files_) return;
  files_ = files;
  if (files_.empty()) {
    icon_->clear();
    name_->clear();
    return;
  }
  const QFileIconProvider icons;
  icon_->setPixmap(icons.icon(QFileInfo(localName(files_.front()))).pixmap(kIconSize, kIconSize));
  name_->setText(files_.size() == 1 ? localName(files_.front().filename())
                                    : QStringLiteral("%1 files").arg(files_.size()));
  setToolTip(files_.size() == 1 ? localName(files_.front()) : QString());
  setAccessibleName(name_->text());
}

std::unique_ptr<QMimeData> ExportedFileDragItem::dragData(const std::vector<std::filesystem::path>& files) {
  auto data = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  // Normalised as text, without touching the disk: "/a/b/../c.mp4" becomes "/a/c.mp4".
  for (const std::filesystem::path& file : files) urls.append(QUrl::fromLocalFile(localName(file.lexically_normal())));
  data->setUrls(urls);
  return data;
}

void ExportedFileDragItem::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || files_.empty()) return QWidget::mousePressEvent(event);
  pressedAt_ = event->position().toPoint();
  event->accept();
}

void ExportedFileDragItem::mouseReleaseEvent(QMouseEvent* event) {
  pressedAt_.reset();
  QWidget::mouseReleaseEvent(event);
}

void ExportedFileDragItem::mouseMoveEvent(QMouseEvent* event) {
  if (!pressedAt_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
  // Counts |dx| + |dy|: with a distance of 10, a move by (6, 3) still waits and (6, 4) starts the
  // drag.
  if ((event->position().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
  const QPoint hotSpot = *pressedAt_;
  // Cleared before exec, which blocks until the drop and may swallow the release that would
  // otherwise clear it.
  pressedAt_.reset();
  auto* drag = new QDrag(this);
  // The drag takes ownership of the data, hence the release().
  drag->setMimeData(dragData(files_).release());
  // The picture is the whole widget, so the pressed point serves unchanged as its hot spot.
  drag->setPixmap(grab());
  drag->setHotSpot(hotSpot);
  drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
}

}  // namespace vorna
