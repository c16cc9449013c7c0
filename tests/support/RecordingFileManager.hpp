#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

namespace vorna::test {

// Owns org.freedesktop.FileManager1 on the given connection and records the URIs of each
// ShowItems and ShowFolders call.
class RecordingFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  // `registered` tells whether the name and the object could be taken.
  explicit RecordingFileManager(QDBusConnection bus);
  ~RecordingFileManager() override;

  bool registered = false;
  QList<QStringList> shownItems;
  QList<QStringList> shownFolders;

 public slots:
  void ShowItems(const QStringList& uris, const QString& startupId);
  void ShowFolders(const QStringList& uris, const QString& startupId);

 private:
  QDBusConnection bus_;
};

}  // namespace vorna::test
