#include "ui/workspace/WorkspaceAnnouncements.hpp"

#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include "ui/controls/ControlCenterTexts.hpp"
#include "ui/style/Announcer.hpp"
#include "ui/timeline/TimelineSelectionSummary.hpp"
#include "ui/timeline/TimelineTimeText.hpp"
#include "ui/workspace/WorkspaceStatusBadges.hpp"
#include "workspace/CaptureAlert.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna {

namespace {

// The playhead's moves are gathered this long: holding an arrow says where it stopped.
constexpr int kPlayheadGatheringMs = 250;

QString text(const std::string& s) { return QString::fromStdString(s); }

QString chunksText(std::size_t chunks) {
  return chunks == 1 ? QStringLiteral("1 chunk") : QStringLiteral("%1 chunks").arg(chunks);
}

}  // namespace

QString statusWords(const QString& status) {
  QString words;
  words.reserve(status.size());
  for (qsizetype i = 0; i < status.size(); ++i) {
    const QChar c = status.at(i);
    if (c.isDigit()) continue;
    // A point, comma or sign inside or at the end of a figure belongs to it.
    const bool nearFigure =
        (i > 0 && status.at(i - 1).isDigit()) || (i + 1 < status.size() && status.at(i + 1).isDigit());
    if (nearFigure && (c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char('%'))) continue;
    words.append(c);
  }
  return words.simplified();
}

QString StatusAnnouncement::next(const QString& status) {
  if (status.isEmpty()) {
    words_.clear();
    return {};
  }
  const QString words = statusWords(status);
  if (words == words_) return {};
  words_ = words;
  return status;
}

WorkspaceAnnouncements::WorkspaceAnnouncements(RecordingWorkspaceModel& model, QWidget& screen)
    : QObject(&screen), model_(model), screen_(screen), state_(model.recordingState()) {
  using M = RecordingWorkspaceModel;
  connect(&model_, &M::recordCountdownValueChanged, this, [this] {
    if (const std::optional<int> value = model_.recordCountdownValue()) say(QString::number(*value));
  });
  connect(&model_, &M::recordingStateChanged, this, &WorkspaceAnnouncements::recordingStateChanged);
  connect(&model_, &M::captureStatusChanged, this,
          [this] { say(captureAlert_.next(text(captureAlertText(model_.captureStatus())))); });
  connect(&model_, &M::frameLossStatusChanged, this, [this] {
    // The headline, as the header shows it; the figures of each slot are in its tooltip.
    say(frameLoss_.next(text(model_.frameLossStatus()).section(QLatin1Char('\n'), 0, 0)));
  });
  connect(&model_, &M::timelineChanged, this, &WorkspaceAnnouncements::timelineChanged);
  playhead_ = new QTimer(this);
  playhead_->setSingleShot(true);
  playhead_->setInterval(kPlayheadGatheringMs);
  connect(playhead_, &QTimer::timeout, this, [this] {
    if (playing_ || !model_.isTimelineEditable()) return;
    // Said at every move, also one that leaves the shown seconds as they were.
    position_ = positionText();
    say(position_);
  });
  connect(&model_.playback(), &WorkspacePlayback::isPlaybackPlayingChanged, this,
          &WorkspaceAnnouncements::playbackChanged);
  connect(&model_.playback(), &WorkspacePlayback::playbackTimeChanged, this, [this] {
    // The place a stop leaves the playhead at is said with the stop.
    if (!playing_ && !stopping_ && model_.isTimelineEditable()) playhead_->start();
  });
  captureAlert_.next(text(captureAlertText(model_.captureStatus())));
  frameLoss_.next(text(model_.frameLossStatus()).section(QLatin1Char('\n'), 0, 0));
  timeline_ = {model_.timeline().segments.size(), model_.timeline().duration, model_.isTimelineEditable(), state_};
  playing_ = model_.playback().isPlaybackPlaying();
  position_ = positionText();

  auto* clock = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), &screen_);
  clock->setContext(Qt::WindowShortcut);
  connect(clock, &QShortcut::activated, this, [this] {
    // Said even when it was said a moment ago: the user asked.
    if (Announcer* announcer = windowAnnouncer(screen_)) announcer->announce(clockText());
  });
}

QString WorkspaceAnnouncements::clockText() const {
  return recordingStatusLabel(model_.recordingState()) + QLatin1Char(' ') + runningTimeText(model_.currentTime());
}

void WorkspaceAnnouncements::say(const QString& text) {
  if (!text.isEmpty()) announce(screen_, text);
}

void WorkspaceAnnouncements::recordingStateChanged() {
  const RecordingState before = state_;
  state_ = model_.recordingState();
  // The timeline as the new state finds it is where the next edit starts from.
  timeline_ = {model_.timeline().segments.size(), model_.timeline().duration, model_.isTimelineEditable(), state_};
  switch (state_) {
    case RecordingState::idle:
    case RecordingState::countdown:  // its numbers are said
    case RecordingState::playback:
    case RecordingState::exporting:  // the export's card says it
    case RecordingState::recovery:
      return;
    case RecordingState::paused:
      // A take's end; the end of an export or of the recovery is said by their cards.
      if (!isCaptureActive(before)) return;
      break;
    default:
      break;
  }
  say(recordingStatusLabel(state_));
}

QString WorkspaceAnnouncements::positionText() const {
  const double length = std::max(model_.timeline().duration, model_.currentTime());
  return text(timelineStatusText(true, model_.playback().playbackTime(), length, model_.timeline().actions.size()));
}

void WorkspaceAnnouncements::timelineChanged() {
  const TimelineShape before = timeline_;
  timeline_ = {model_.timeline().segments.size(), model_.timeline().duration, model_.isTimelineEditable(),
               model_.recordingState()};
  // An edit: editable before and after; a take's end or a restore is not.
  if (!before.editable || !timeline_.editable) return;
  if (before.chunks == timeline_.chunks && before.duration == timeline_.duration) return;
  say(chunksText(timeline_.chunks) + QStringLiteral(", ") + text(timeLabel(timeline_.duration)));
}

void WorkspaceAnnouncements::playbackChanged() {
  const bool playing = model_.playback().isPlaybackPlaying();
  if (playing == playing_) return;
  playing_ = playing;
  if (playing) {
    playhead_->stop();
    say(QStringLiteral("Playing"));
    return;
  }
  playhead_->stop();
  position_ = positionText();
  stopping_ = true;
  QTimer::singleShot(0, this, [this] { stopping_ = false; });
  say(QStringLiteral("Stopped, ") + position_);
}

}  // namespace vorna
