#pragma once

// What the workspace says by itself to a screen reader's user, through the window's announcer
// (Announcer.hpp), in the words the screen shows:
// - the countdown's numbers ("3", "2", "1");
// - the recording badge's state when a take starts or ends ("Recording", "Paused"), and any
//   state that holds a take ("Starting…" and the like);
// - the status texts of the header as they come: a capture alert ("Audio interrupted: …"),
//   the frame loss headline ("Take dropped 3.4%"); a status that only counts on ("Dropped
//   3.4%" to "Dropped 3.5%") is said again only when its words change (`statusWords`);
// - playback starting ("Playing") and stopping ("Stopped, 00:04 / 00:12"), and the playhead
//   where a key or a click left it ("00:04 / 00:12", the timeline header's status);
// - an edit's result ("2 chunks, 00:12": the chunks and the length) when an edit changed the
//   chunks or the length while the timeline was editable before and after it;
// The clock is never said as it runs; Ctrl+T says it ("Recording 00:12", "Paused 00:05").
//
// Lives as a child of the workspace screen, which the model outlives. Main thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <string>

#include "document/RecordingState.hpp"

class QTimer;
class QWidget;

namespace vorna {

class RecordingWorkspaceModel;

// `status` without its figures (digits, and the points, commas and signs between them): a
// status whose words stay the same is the same news.
QString statusWords(const QString& status);

// A status text said once as it comes, and again only when its words change; empty texts
// reset it.
class StatusAnnouncement {
 public:
  // The text to say for `status`, empty when it is nothing new.
  QString next(const QString& status);

 private:
  QString words_;
};

class WorkspaceAnnouncements final : public QObject {
  Q_OBJECT

 public:
  // `screen` is the workspace screen: its window's announcer says everything.
  WorkspaceAnnouncements(RecordingWorkspaceModel& model, QWidget& screen);

  // "Recording 00:12": the badge's state and the clock as the control center shows them.
  QString clockText() const;

 private:
  void say(const QString& text);
  void recordingStateChanged();
  void timelineChanged();
  void playbackChanged();
  QString positionText() const;

  RecordingWorkspaceModel& model_;
  QWidget& screen_;
  RecordingState state_;
  StatusAnnouncement captureAlert_;
  StatusAnnouncement frameLoss_;
  // What the last edit left: the chunks and the length, while the timeline was editable.
  struct TimelineShape {
    std::size_t chunks = 0;
    double duration = 0;
    bool editable = false;
    RecordingState state = RecordingState::idle;
  };
  TimelineShape timeline_;
  bool playing_ = false;
  QTimer* playhead_ = nullptr;  // gathers the playhead's moves: the last place is said
  QString position_;            // the place said last
  bool stopping_ = false;       // a stop is being handled: its place is said with it
};

}  // namespace vorna
