/*
 * Keeps one row of real widgets per lane in a map keyed by the lane's key, and brings those rows
 * in line with the lane set each time the rows are set. A row whose kind of controls stays the
 * same keeps its widgets and only has its texts, symbols, enabled states and place refreshed;
 * otherwise it is built anew. Clicks leave through the callbacks and change nothing here, so a new
 * volume, mute state or disclosure shows only once the rows are set again.
 */
#include "ui/timeline/TimelineLabelColumn.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <cmath>
#include <set>

#include "document/AudioVolumeBlock.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/timeline/TimelineFittedLabel.hpp"

namespace vorna {

namespace {

// The lane titles and the speaker symbol of a muted Audio row share this colour.
const QColor& secondaryText() {
  static const QColor color = QColor::fromRgbF(0.92f, 0.92f, 0.96f, 0.6f);
  return color;
}

constexpr double kTitleMinimumScale = 0.75;
constexpr double kVolumeTextMinimumScale = 0.72;
// How narrow the volume buttons may get in a narrow column: their symbol and a sliver of bezel.
constexpr int kCompactVolumeButtonWidth = 14;
// The widest volume text with two digits before the point, in digits of one width: the room the
// volume keeps whatever it shows ("0 dB", "-6.0 dB", "-26.0 dB", "-∞ dB"), so that minus
// never moves under the pointer while it is clicked again and again.
const char* const kWidestVolumeText = "-88.8 dB";

}  // namespace

TimelineLabelColumn::TimelineLabelColumn(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {}

QString TimelineLabelColumn::muteSymbol(bool isMuted) {
  return isMuted ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2.fill");
}

QString TimelineLabelColumn::muteHelp(bool isMuted) {
  return isMuted ? QStringLiteral("Unmute audio") : QStringLiteral("Mute audio");
}

// The Audio lane is judged by its kind first, so a disclosure on it would be ignored. The answer
// is compared with the one stored in the row, which is why a change of canAdjustVolume replaces
// the whole Audio row.
TimelineLabelColumn::Controls TimelineLabelColumn::controlsOf(const TimelineLaneRow& lane,
                                                              const TimelineAudioLabelState& audio) {
  if (lane.kind == TimelineLaneKind::audio) return audio.canAdjustVolume ? Controls::volume : Controls::mute;
  return lane.disclosure ? Controls::disclosure : Controls::none;
}

// An empty action is allowed and makes the click do nothing. The column is the context of the
// connection, so no action runs after the column is gone.
StyledButton* TimelineLabelColumn::makeButton(QWidget* row, const char* name, const QString& symbol,
                                              std::function<void()> action) {
  auto* button = new StyledButton(ButtonLook::bordered, row);
  button->setObjectName(QString::fromLatin1(name));
  button->setControlSize(ControlSize::small);
  // Without focus a clicked button leaves the keyboard focus where it was, so a later Space is not
  // taken as a press of this button.
  button->setFocusPolicy(Qt::NoFocus);
  button->setFont(textFont(TextStyle::caption2, TextWeight::bold));
  button->setSymbol(symbol);
  button->setContentFrame(QSizeF(16, 16));
  connect(button, &StyledButton::clicked, this, [action = std::move(action)] {
    if (action) action();
  });
  return button;
}

// Builds the widgets for one kind of controls and leaves the title, the volume text and the
// disclosure or mute symbol empty; setRows fills them right after. Pointers that do not belong to
// the kind stay null.
TimelineLabelColumn::RowWidgets TimelineLabelColumn::makeRow(const TimelineLaneRow& lane, Controls controls) {
  RowWidgets widgets;
  widgets.controls = controls;
  widgets.row = new QWidget(this);
  widgets.row->setObjectName(QString::fromStdString(lane.key));
  auto* layout = new QHBoxLayout(widgets.row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  widgets.title = new TimelineFittedLabel(textFont(TextStyle::caption, TextWeight::medium), secondaryText(),
                                          kTitleMinimumScale, widgets.row);
  widgets.title->setObjectName(QStringLiteral("title"));
  // The stretch of 1 gives the title the spare width, which pushes the controls to the right edge.
  layout->addWidget(widgets.title, 1);
  layout->addSpacing(4);

  // The click handler outlives the lane passed in, so it holds a copy of the key and looks the row
  // up when clicked. That way it reads the disclosure stored by the latest setRows, not the one
  // the row was built with.
  const std::string key = lane.key;
  switch (controls) {
    case Controls::none:
      break;
    case Controls::disclosure:
      widgets.button = makeButton(widgets.row, "disclosure", {}, [this, key] {
        const auto it = rows_.find(key);
        if (it != rows_.end() && it->second.disclosure && callbacks_.onDisclosure) {
          // Copied before the call because the callback may lead to setRows, which can overwrite
          // or erase the entry this value sits in.
          const TimelineLaneDisclosure disclosure = *it->second.disclosure;
          callbacks_.onDisclosure(disclosure);
        }
      });
      widgets.button->setTint(VornaPalette::accent());
      layout->addWidget(widgets.button);
      break;
    case Controls::volume: {
      const QColor colour = VornaPalette::warning();
      widgets.minus = makeButton(widgets.row, "volumeDown", QStringLiteral("minus"), [this] {
        if (callbacks_.onDecreaseVolume) callbacks_.onDecreaseVolume();
      });
      widgets.minus->setHelp(QStringLiteral("Lower audio volume"));
      widgets.volume =
          new TimelineFittedLabel(monospacedDigitsFont(textStylePixelSize(TextStyle::caption2), TextWeight::semibold),
                                  colour, kVolumeTextMinimumScale, widgets.row);
      widgets.volume->setObjectName(QStringLiteral("volume"));
      // In a narrow column the volume buttons narrow first, to their symbol, so that the volume
      // is shown whole (shrunk down to its minimum scale) beside the lane's whole name.
      widgets.volume->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
      widgets.volume->setKeepsWholeText(true);
      widgets.volume->setReservedText(QString::fromLatin1(kWidestVolumeText));
      widgets.volume->setHorizontalAlignment(Qt::AlignHCenter);
      widgets.plus = makeButton(widgets.row, "volumeUp", QStringLiteral("plus"), [this] {
        if (callbacks_.onIncreaseVolume) callbacks_.onIncreaseVolume();
      });
      widgets.plus->setHelp(QStringLiteral("Raise audio volume"));
      widgets.reset = makeButton(widgets.row, "volumeReset", QStringLiteral("arrow.counterclockwise"), [this] {
        if (callbacks_.onResetVolume) callbacks_.onResetVolume();
      });
      widgets.reset->setHelp(QStringLiteral("Reset audio volume"));
      for (StyledButton* button : {widgets.minus, widgets.plus, widgets.reset}) {
        button->setTint(colour);
        // Preferred lets the layout squeeze the button below its size hint, down to the minimum
        // width set next; the vertical policy stays as the button had it.
        button->setSizePolicy(QSizePolicy::Preferred, button->sizePolicy().verticalPolicy());
        button->setMinimumWidth(kCompactVolumeButtonWidth);
      }
      layout->addWidget(widgets.minus);
      layout->addWidget(widgets.volume);
      layout->addWidget(widgets.plus);
      layout->addWidget(widgets.reset);
      // Volume must stay directly above mute: falling through is what gives a volume row its mute
      // button, which updateAudioControls uses without a null check.
      [[fallthrough]];
    }
    case Controls::mute:
      // The mute toggle is there in every state, beside the volume controls when they are.
      widgets.button = makeButton(widgets.row, "mute", {}, [this] {
        if (callbacks_.onToggleMute) callbacks_.onToggleMute();
      });
      layout->addWidget(widgets.button);
      // The lane's name is never cut: the controls beside it leave it its room.
      widgets.title->setKeepsWholeText(true);
      break;
  }
  // A child created after its parent is already on screen stays hidden until it is shown
  // explicitly.
  widgets.row->show();
  return widgets;
}

// Expects a row built for mute or volume. In a mute row the volume widgets are null, hence the
// return before they are touched.
void TimelineLabelColumn::updateAudioControls(RowWidgets& widgets, const TimelineAudioLabelState& audio) {
  widgets.button->setSymbol(muteSymbol(audio.isMuted));
  widgets.button->setForeground(audio.isMuted ? secondaryText() : VornaPalette::warning());
  widgets.button->setHelp(muteHelp(audio.isMuted));
  if (widgets.controls != Controls::volume) return;
  const double percent = audio.volumePercent;
  // At 0 percent only plus and reset work, at 200 only minus and reset. At 100.0005 the distance
  // from 100 is 0.0005, so reset stays off and a rounding remainder does not enable it.
  widgets.minus->setEnabled(percent > 0);
  widgets.plus->setEnabled(percent < 200);
  widgets.reset->setEnabled(std::abs(percent - 100) >= 0.001);
  widgets.volume->setText(QString::fromStdString(AudioVolumeBlock::decibelLabel(percent)));
}

// Works in two passes: the first creates or refreshes a row for each lane given, the second drops
// the rows whose key was not among them. Keys have to be unique, since two lanes with one key
// would share a row and the later one would win. Rows take the column's width at the time of the
// call.
void TimelineLabelColumn::setRows(const std::vector<TimelineLaneRow>& rows, const TimelineAudioLabelState& audio,
                                  double verticalOffset) {
  std::set<std::string> present;
  for (const TimelineLaneRow& lane : rows) {
    present.insert(lane.key);
    const Controls controls = controlsOf(lane, audio);
    auto it = rows_.find(lane.key);
    if (it != rows_.end() && it->second.controls != controls) {
      // Deleted later: the click that changed the row may come from one of its buttons.
      it->second.row->hide();
      it->second.row->deleteLater();
      // The entry goes at once although the widget lives on until the event loop deletes it, so
      // the key is free for the new row. The old widget is hidden first, or it would show together
      // with its replacement.
      rows_.erase(it);
      it = rows_.end();
    }
    if (it == rows_.end()) it = rows_.emplace(lane.key, makeRow(lane, controls)).first;
    RowWidgets& widgets = it->second;
    // Stored on each call, as the disclosure button's click handler reads it from here.
    widgets.disclosure = lane.disclosure;
    widgets.title->setText(QString::fromStdString(lane.title));
    if (controls == Controls::disclosure) {
      widgets.button->setSymbol(QString::fromStdString(lane.disclosure->systemImage));
      widgets.button->setHelp(QString::fromStdString(lane.disclosure->help));
    } else if (controls == Controls::mute || controls == Controls::volume) {
      updateAudioControls(widgets, audio);
    }
    // A lane at 120 with an offset of 30.4 lands at 89.6 and is placed at 90. Rows scrolled past
    // the top get a negative position and are clipped by the column.
    const int top = static_cast<int>(std::lround(lane.top - verticalOffset));
    widgets.row->setGeometry(0, top, width(), static_cast<int>(std::lround(lane.height)));
  }
  // Erasing returns the next iterator, so the loop advances by itself only when the row is kept.
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (present.contains(it->first)) {
      ++it;
    } else {
      it->second.row->hide();
      it->second.row->deleteLater();
      it = rows_.erase(it);
    }
  }
}

// Paints only the background; the rows are child widgets and draw themselves on top.
void TimelineLabelColumn::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), VornaPalette::panelBackground());
}

}  // namespace vorna
