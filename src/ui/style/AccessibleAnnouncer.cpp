#include "ui/style/AccessibleAnnouncer.hpp"

#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <deque>

namespace vorna {

namespace {

class NotificationInterface;

// The status bar: one pixel in the window's corner, transparent to the pointer, never
// focused, painted with nothing. Its accessible child is the notification of the latest
// message. Each message is a notification of its own, whose name never changes: a screen
// reader reads the name when it handles the event, which may be after the next message
// came. A notification answers for `kKept` after a newer one replaced it, then goes.
class AnnouncementArea final : public QWidget {
 public:
  static constexpr int kKept = 16;

  explicit AnnouncementArea(QWidget& window) : QWidget(&window) {
    setObjectName(QStringLiteral("announcements"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 1, 1);
    window.installEventFilter(this);
  }
  ~AnnouncementArea() override {
    for (QAccessible::Id id : notifications_) QAccessible::deleteAccessibleInterface(id);
  }

  const QString& message() const { return message_; }
  // The notification of `message`, the latest from now on.
  QAccessibleInterface* notify(const QString& message);
  // The latest notification, none before the first message.
  QAccessibleInterface* latest() const {
    return notifications_.empty() ? nullptr : QAccessible::accessibleInterface(notifications_.back());
  }

 protected:
  // Stays above the window's other children, in its corner.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::Show) raise();
    return false;
  }

 private:
  QString message_;
  std::deque<QAccessible::Id> notifications_;  // oldest first
};

class NotificationInterface final : public QAccessibleInterface {
 public:
  NotificationInterface(AnnouncementArea& area, QString message) : area_(&area), message_(std::move(message)) {}

  bool isValid() const override { return area_ != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return area_ ? area_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return area_ ? QAccessible::queryAccessibleInterface(area_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? message_ : QString(); }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override { return area_ ? QRect(area_->mapToGlobal(QPoint(0, 0)), area_->size()) : QRect(); }
  QAccessible::Role role() const override { return QAccessible::Notification; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.invisible = !area_ || !area_->isVisible();
    return state;
  }

 private:
  QPointer<AnnouncementArea> area_;
  QString message_;
};

QAccessibleInterface* AnnouncementArea::notify(const QString& message) {
  message_ = message;
  auto* iface = new NotificationInterface(*this, message);
  notifications_.push_back(QAccessible::registerAccessibleInterface(iface));
  while (notifications_.size() > static_cast<std::size_t>(kKept)) {
    QAccessible::deleteAccessibleInterface(notifications_.front());
    notifications_.pop_front();
  }
  return iface;
}

// The status bar with its notification after its own children (it has none).
class AreaInterface final : public QAccessibleWidget {
 public:
  explicit AreaInterface(AnnouncementArea* area) : QAccessibleWidget(area, QAccessible::StatusBar) {}

  AnnouncementArea* area() const { return static_cast<AnnouncementArea*>(widget()); }
  int childCount() const override { return QAccessibleWidget::childCount() + (area()->latest() ? 1 : 0); }
  QAccessibleInterface* child(int index) const override {
    const int own = QAccessibleWidget::childCount();
    if (index < own) return QAccessibleWidget::child(index);
    return index == own ? area()->latest() : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child != nullptr && child == area()->latest()) return QAccessibleWidget::childCount();
    return QAccessibleWidget::indexOfChild(child);
  }
};

QAccessibleInterface* makeAreaInterface(const QString&, QObject* object) {
  if (auto* area = dynamic_cast<AnnouncementArea*>(object)) return new AreaInterface(area);
  return nullptr;
}

}  // namespace

AccessibleAnnouncer::AccessibleAnnouncer(QWidget& window) : window_(&window) {
  // QApplication's construction clears the factories: installed once for its lifetime.
  static QPointer<QCoreApplication> installedFor;
  if (installedFor != QCoreApplication::instance()) {
    installedFor = QCoreApplication::instance();
    QAccessible::installFactory(&makeAreaInterface);
  }
  auto* area = new AnnouncementArea(*window.window());
  area_ = area;
  // An interface made before the factory knew the area (at its construction, while a screen
  // reader listens) is dropped, so that the next query makes the status bar's.
  if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(area);
      iface != nullptr && dynamic_cast<AreaInterface*>(iface) == nullptr) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
  }
  area->show();
  area->raise();
  gathering_ = new QTimer(this);
  gathering_->setSingleShot(true);
  gathering_->setInterval(kGathering);
  connect(gathering_, &QTimer::timeout, this, &AccessibleAnnouncer::send);
  setWindowAnnouncer(*window.window(), this);
}

AccessibleAnnouncer::~AccessibleAnnouncer() {
  if (window_) setWindowAnnouncer(*window_->window(), nullptr);
  delete area_.data();
}

void AccessibleAnnouncer::announce(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || pending_.contains(trimmed)) return;
  pending_.append(trimmed);
  if (!gathering_->isActive()) gathering_->start();
}

QString AccessibleAnnouncer::message() const {
  auto* area = static_cast<AnnouncementArea*>(area_.data());
  return area != nullptr ? area->message() : QString();
}

QWidget* AccessibleAnnouncer::area() const { return area_.data(); }

void AccessibleAnnouncer::send() {
  QStringList parts = std::exchange(pending_, {});
  for (QString& part : parts) {
    // One message of several sentences: each ends where the next begins.
    while (part.endsWith(QLatin1Char('.'))) part.chop(1);
  }
  const QString message = parts.join(QStringLiteral(". "));
  auto* area = static_cast<AnnouncementArea*>(area_.data());
  if (message.isEmpty() || area == nullptr) return;
  const auto now = std::chrono::steady_clock::now();
  if (message == last_ && now - lastSent_ < kRepeatWindow) return;
  last_ = message;
  lastSent_ = now;
  QAccessibleInterface* notification = area->notify(message);
  if (area->isVisible()) {
    QAccessibleEvent shown(notification, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
  }
  emit announced(message);
}

}  // namespace vorna
