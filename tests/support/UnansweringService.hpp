#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QStringList>

namespace vorna::test {

// A desktop service that hangs: on `bus` it owns `names` and takes every call made to any of
// its objects, and answers none. Its connection is its own, so that a caller on another
// connection of this process waits for the answer as it would for another process's.
// Main thread only; lives as long as the test needs the hang.
class UnansweringService final : public QDBusVirtualObject {
  Q_OBJECT

 public:
  UnansweringService(QDBusConnection bus, const QStringList& names);
  ~UnansweringService() override;

  // Whether every name was taken.
  bool ownsNames() const { return ownsNames_; }
  // The calls taken so far, by member name.
  const QStringList& callsTaken() const { return calls_; }

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  QDBusConnection bus_;
  QStringList names_;
  bool ownsNames_ = true;
  QStringList calls_;
};

}  // namespace vorna::test
