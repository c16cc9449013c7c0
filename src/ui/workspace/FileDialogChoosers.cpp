#include "ui/workspace/FileDialogChoosers.hpp"

#include <qcoro/qcorosignal.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStringList>

namespace vorna {

namespace {

// "Images (*.bmp *.gif *.jpeg *.jpg ...)": every name pattern of the readable image types.
QString imageNameFilter() {
  const QMimeDatabase mimeTypes;
  QStringList patterns;
  for (const QByteArray& name : QImageReader::supportedMimeTypes())
    for (const QString& pattern : mimeTypes.mimeTypeForName(QString::fromLatin1(name)).globPatterns())
      if (!patterns.contains(pattern)) patterns.append(pattern);
  patterns.sort();
  return QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' ')));
}

bool isFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// How a shown dialog ended: its result, or Rejected when it went first (with its parent).
class DialogEnd final : public QObject {
  Q_OBJECT

 public:
  explicit DialogEnd(QDialog& dialog) {
    connect(&dialog, &QDialog::finished, this, &DialogEnd::ended);
    connect(&dialog, &QObject::destroyed, this, [this] { emit ended(QDialog::Rejected); });
  }

 signals:
  void ended(int result);
};

// Shows `dialog` window-modal over its parent; the first chosen path, or none when it was
// cancelled. A parent closed while the dialog was open takes the dialog with it: that counts
// as cancelled. Otherwise the parent's window is active again afterwards, with the focus where
// it was.
QCoro::Task<std::optional<std::filesystem::path>> chosenPath(std::unique_ptr<QFileDialog> owned) {
  // Owned by its parent from here on, when it has one, and deleted here otherwise.
  QPointer<QFileDialog> dialog(owned.release());
  const QPointer<QWidget> owner(dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr);
  DialogEnd end(*dialog);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->open();
  const int result = co_await qCoro(&end, &DialogEnd::ended);
  if (!dialog) co_return std::nullopt;
  const auto dispose = qScopeGuard([&] {
    if (!owner)
      delete dialog.data();
    else
      dialog->deleteLater();
  });
  dialog->hide();
  if (owner && owner->isVisible()) owner->activateWindow();
  if (result != QDialog::Accepted) co_return std::nullopt;
  const QStringList chosen = dialog->selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) co_return std::nullopt;
  co_return std::filesystem::path(chosen.front().toStdString());
}

}  // namespace

QString FileDialogChoosers::exportFolderStart(const std::optional<std::filesystem::path>& folder) {
  if (folder && !folder->empty()) {
    for (std::filesystem::path candidate = folder->lexically_normal(); !candidate.empty();
         candidate = candidate.parent_path()) {
      const QString path = QFile::decodeName(candidate.c_str());
      if (isFolder(path)) return QFileInfo(path).absoluteFilePath();
      if (candidate == candidate.parent_path()) break;  // the root
    }
  }
  return QDir::homePath();
}

QString FileDialogChoosers::watermarkImageStart() {
  for (const QString& pictures : QStandardPaths::standardLocations(QStandardPaths::PicturesLocation)) {
    if (isFolder(pictures)) return pictures;
  }
  return QDir::homePath();
}

QWidget* FileDialogChoosers::owner() const {
  // Not a popup: it closes when the chooser takes the focus, and would take the chooser along.
  QWidget* active = QApplication::activeWindow();
  if (active != nullptr && active->windowType() != Qt::Popup) return active;
  return parent_.data();
}

std::unique_ptr<QFileDialog> FileDialogChoosers::makeExportFolderDialog(
    QWidget* parent, const std::optional<std::filesystem::path>& startFolder) {
  auto dialog =
      std::make_unique<QFileDialog>(parent, QString::fromUtf8(kExportFolderTitle), exportFolderStart(startFolder));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly, true);
  dialog->setOption(QFileDialog::ReadOnly, false);  // a new folder may be made
  dialog->setLabelText(QFileDialog::Accept, QString::fromUtf8(kExportFolderPrompt));
  return dialog;
}

std::unique_ptr<QFileDialog> FileDialogChoosers::makeWatermarkImageDialog(QWidget* parent) {
  auto dialog = std::make_unique<QFileDialog>(parent, QString::fromUtf8(kWatermarkImageTitle), watermarkImageStart());
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setNameFilter(imageNameFilter());
  dialog->setLabelText(QFileDialog::Accept, QString::fromUtf8(kWatermarkImagePrompt));
  return dialog;
}

QCoro::Task<std::optional<std::filesystem::path>> FileDialogChoosers::chooseExportFolder(
    std::optional<std::filesystem::path> startFolder) {
  return chosenPath(makeExportFolderDialog(owner(), startFolder));
}

QCoro::Task<std::optional<std::filesystem::path>> FileDialogChoosers::chooseWatermarkImage() {
  return chosenPath(makeWatermarkImageDialog(owner()));
}

}  // namespace vorna

#include "FileDialogChoosers.moc"
