#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace vorna::test {

// Takes over QDesktopServices::openUrl for a scheme while it lives and records the URLs that
// the application asked the system to open.
class UrlCapture : public QObject {
  Q_OBJECT

 public:
  explicit UrlCapture(QString scheme);
  ~UrlCapture() override;

  QList<QUrl> opened;

 public slots:
  void open(const QUrl& url) { opened.append(url); }

 private:
  QString scheme_;
};

}  // namespace vorna::test
