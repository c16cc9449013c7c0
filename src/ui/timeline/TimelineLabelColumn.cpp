#include "ui/timeline/TimelineLabelColumn.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <cmath>
#include <set>

#include "ui/style/SymbolIcons.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

namespace {
const QColor& secondaryText() {
  static const QColor color = QColor::fromRgbF(0.92f, 0.92f, 0.96f, 0.6f);
  return color;
}
}  // namespace

TimelineLabelColumn::TimelineLabelColumn(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {}

QString TimelineLabelColumn::muteSymbol(bool isMuted) {
  return isMuted ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2.fill");
}

QString TimelineLabelColumn::muteHelp(bool isMuted) {
  return isMuted ? QStringLiteral("Unmute audio") : QStringLiteral("Mute audio");
}

TimelineLabelColumn::RowWidgets TimelineLabelColumn::makeRow(const TimelineLaneRow& lane) {
  RowWidgets widgets;
  widgets.row = new QWidget(this);
  widgets.row->setObjectName(QString::fromStdString(lane.key));
  auto* layout = new QHBoxLayout(widgets.row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  widgets.title = new QLabel(QString::fromStdString(lane.title), widgets.row);
  widgets.title->setObjectName(QStringLiteral("title"));
  widgets.title->setFont(textFont(TextStyle::caption, TextWeight::medium));
  QPalette palette = widgets.title->palette();
  palette.setColor(QPalette::WindowText, secondaryText());
  widgets.title->setPalette(palette);
  layout->addWidget(widgets.title, 1);
  if (lane.disclosure || lane.kind == TimelineLaneKind::audio) {
    widgets.button = new QToolButton(widgets.row);
    widgets.button->setObjectName(lane.kind == TimelineLaneKind::audio ? QStringLiteral("mute")
                                                                       : QStringLiteral("disclosure"));
    widgets.button->setAutoRaise(false);
    widgets.button->setFixedSize(22, 22);
    layout->addWidget(widgets.button);
    if (lane.kind == TimelineLaneKind::audio) {
      connect(widgets.button, &QToolButton::clicked, this, [this] {
        if (callbacks_.onToggleMute) callbacks_.onToggleMute();
      });
    } else {
      const std::string key = lane.key;
      connect(widgets.button, &QToolButton::clicked, this, [this, key] {
        const auto it = rows_.find(key);
        if (it != rows_.end() && it->second.disclosure && callbacks_.onDisclosure) {
          const TimelineLaneDisclosure disclosure = *it->second.disclosure;
          callbacks_.onDisclosure(disclosure);
        }
      });
    }
  }
  widgets.row->show();
  return widgets;
}

void TimelineLabelColumn::setRows(const std::vector<TimelineLaneRow>& rows, bool isAudioMuted, double verticalOffset) {
  std::set<std::string> present;
  for (const TimelineLaneRow& lane : rows) {
    present.insert(lane.key);
    auto it = rows_.find(lane.key);
    const bool needsButton = lane.disclosure || lane.kind == TimelineLaneKind::audio;
    if (it != rows_.end() && (it->second.button != nullptr) != needsButton) {
      it->second.row->deleteLater();
      rows_.erase(it);
      it = rows_.end();
    }
    if (it == rows_.end()) it = rows_.emplace(lane.key, makeRow(lane)).first;
    RowWidgets& widgets = it->second;
    widgets.disclosure = lane.disclosure;
    widgets.title->setText(QString::fromStdString(lane.title));
    if (widgets.button != nullptr) {
      if (lane.kind == TimelineLaneKind::audio) {
        const QColor colour = isAudioMuted ? secondaryText() : VornaPalette::warning();
        setButtonSymbol(*widgets.button, muteSymbol(isAudioMuted), colour, 12);
        widgets.button->setToolTip(muteHelp(isAudioMuted));
      } else {
        const QString symbol = QString::fromStdString(lane.disclosure->systemImage);
        setButtonSymbol(*widgets.button, symbol, VornaPalette::accent(), 12);
        widgets.button->setToolTip(QString::fromStdString(lane.disclosure->help));
      }
    }
    const int top = static_cast<int>(std::lround(lane.top - verticalOffset));
    widgets.row->setGeometry(0, top, width(), static_cast<int>(std::lround(lane.height)));
  }
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (present.contains(it->first)) {
      ++it;
    } else {
      it->second.row->deleteLater();
      it = rows_.erase(it);
    }
  }
}

void TimelineLabelColumn::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), VornaPalette::panelBackground());
}

}  // namespace vorna
