#include "ui/workspace/FileDialogChoosers.hpp"

#include <QFileDialog>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPointer>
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

// Shows `dialog` modally; the first chosen path, or none when it was cancelled. A parent
// closed while the dialog was open takes the dialog with it: that counts as cancelled.
std::optional<std::filesystem::path> chosenPath(std::unique_ptr<QFileDialog> dialog) {
  const QPointer<QFileDialog> alive(dialog.get());
  const int result = dialog->exec();
  if (!alive) {
    (void)dialog.release();  // deleted with its parent
    return std::nullopt;
  }
  if (result != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog->selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
  return std::filesystem::path(chosen.front().toStdString());
}

}  // namespace

std::unique_ptr<QFileDialog> FileDialogChoosers::makeExportFolderDialog(QWidget* parent) {
  auto dialog = std::make_unique<QFileDialog>(parent, QString::fromUtf8(kExportFolderTitle));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly, true);
  dialog->setOption(QFileDialog::ReadOnly, false);  // a new folder may be made
  dialog->setLabelText(QFileDialog::Accept, QString::fromUtf8(kExportFolderPrompt));
  return dialog;
}

std::unique_ptr<QFileDialog> FileDialogChoosers::makeWatermarkImageDialog(QWidget* parent) {
  auto dialog = std::make_unique<QFileDialog>(parent, QString::fromUtf8(kWatermarkImageTitle));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setNameFilter(imageNameFilter());
  dialog->setLabelText(QFileDialog::Accept, QString::fromUtf8(kWatermarkImagePrompt));
  return dialog;
}

std::optional<std::filesystem::path> FileDialogChoosers::chooseExportFolder() {
  return chosenPath(makeExportFolderDialog(parent_.data()));
}

std::optional<std::filesystem::path> FileDialogChoosers::chooseWatermarkImage() {
  return chosenPath(makeWatermarkImageDialog(parent_.data()));
}

}  // namespace vorna
