#pragma once

// The timeline editor: the header, the edit toolbar (only while the timeline is editable), a
// divider and the timeline area (TimelineArea.hpp). It paints from the value it is given
// (TimelineViewInputs) and hands every change to a callback (TimelineViewActions); its own
// state is what a repaint must remember: hover time, expanded action groups, whether the
// shortcut sheet is open, the keyboard monitor, a chunk drag in progress and the zoom. That
// state starts anew with each view, so every opened project starts at zoom 0 with all groups
// collapsed.
//
// The keyboard monitor is installed while the view is shown and removed when it is hidden or
// destroyed. Main thread only.

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <set>

#include "ui/timeline/TimelineKeyboardMonitor.hpp"
#include "ui/timeline/TimelineLaneGeometry.hpp"
#include "ui/timeline/TimelineViewInputs.hpp"

namespace vorna {

class TimelineArea;
class TimelineHeaderBar;
class TimelineEditToolbar;

// Plays the timeline's audio in step with the playhead; the view makes one while there is a
// clip to play, updates it, and drops it when there is none.
class TimelineAudioPlayer {
 public:
  virtual ~TimelineAudioPlayer() = default;
  virtual void update(const AudioPlaybackClip& clip, bool isPlaying) = 0;
  // Where the player reports its sound; the view hands its actions' reports to every player.
  // A player without sound of its own reports nothing.
  virtual void setSoundReports(PlaybackSoundReports /*reports*/) {}
};
using TimelineAudioPlayerFactory = std::function<std::unique_ptr<TimelineAudioPlayer>()>;

// Makes the shortcut sheet's dialog for a parent; the view opens it over its window, as a
// sheet inside that window (InWindowSheet.hpp). Without a
// factory the view opens TimelineShortcutsSheet.
using TimelineShortcutsSheetFactory = std::function<QDialog*(QWidget* parent)>;

class TimelinePlaceholderView final : public QWidget {
  Q_OBJECT
 public:
  explicit TimelinePlaceholderView(QWidget* parent = nullptr);
  ~TimelinePlaceholderView() override;

  void setInputs(TimelineViewInputs inputs);
  void setActions(TimelineViewActions actions);
  void setKeyHandler(TimelineKeyHandler* handler);
  void setAudioPlayerFactory(TimelineAudioPlayerFactory factory);
  void setShortcutsSheetFactory(TimelineShortcutsSheetFactory factory);

  const TimelineViewInputs& inputs() const { return inputs_; }
  const TimelineViewActions& actions() const { return actions_; }

  // -- Derived times --
  double displayDuration() const;
  double playheadTime() const { return inputs_.playheadTime(); }
  // The band of the edit range: both points, else the one set point with the hover time (or
  // the cursor), else none. Lower first.
  std::optional<std::pair<double, double>> displayedEditRange() const;
  const DisplayedChunks& displayedChunks() const { return chunks_; }
  const TimelineLaneContent& laneContent() const { return laneContent_; }
  TimelineLaneSetInputs laneSetInputs() const;

  // -- View state --
  std::optional<double> hoverTimestamp() const { return hoverTimestamp_; }
  void setHoverTimestamp(std::optional<double> time);
  double timelineZoom() const { return zoom_; }
  void setTimelineZoom(double zoom);
  void zoomIn();
  void zoomOut();
  const std::set<TimelineActionLaneGroup>& expandedActionGroups() const { return expanded_; }
  void expandActionGroup(TimelineActionLaneGroup group);
  void collapseActionGroup(TimelineActionLaneGroup group);
  void toggleAllActionGroups();
  bool allActionGroupsAreExpanded() const;
  bool isShortcutsSheetPresented() const { return shortcutsSheet_ != nullptr; }
  void setShortcutsSheetPresented(bool presented);
  const std::optional<TimelineChunkDragState>& chunkDragState() const { return chunkDrag_; }
  TimelineKeyboardMonitor& keyboardMonitor() { return keyboardMonitor_; }
  bool hasAudioPlayer() const { return audioPlayer_ != nullptr; }

  // -- Toolbar operations; each checks its guard again --
  bool canCutEditRange() const;
  bool canDeleteSelection() const;
  void trimTimelineStartAtCursor();
  void trimTimelineEndAtCursor();
  void deleteSelection();
  void cutEditRange();
  void toggleAudioMute();
  // The audio lane's volume buttons: 5 percent down or up within 0...200, or back to 100.
  void decreaseAudioVolume();
  void increaseAudioVolume();
  void resetAudioVolume();

  // -- Lane pointer operations --
  void selectChunk(const RecordingSegment& segment, bool addToSelection);
  // x along the track (0 at its start), the track width, the pointer's horizontal travel.
  void updateChunkDrag(const RecordingSegment& segment, double x, double trackWidth, double translation);
  void endChunkDrag();
  // Clears a chunk drag without moving anything: the press came back within 5 points of
  // where it began, or was cancelled.
  void cancelChunkDrag();
  // A press or move on the lanes away from chunks, and its release: seek, or complete a
  // half-set range. `trackTime` is the pointer time.
  void trackDragChanged(double trackTime);
  void trackDragEnded(double trackTime);

  TimelineArea& area() const { return *area_; }
  TimelineHeaderBar& header() const { return *header_; }
  TimelineEditToolbar& toolbar() const { return *toolbar_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void refresh();
  void updateAudioPlayer();

  TimelineViewInputs inputs_;
  TimelineViewActions actions_;
  DisplayedChunks chunks_;
  TimelineLaneContent laneContent_;

  std::optional<double> hoverTimestamp_;
  std::set<TimelineActionLaneGroup> expanded_;
  QPointer<QDialog> shortcutsSheet_;
  std::optional<TimelineChunkDragState> chunkDrag_;
  double zoom_ = 0;

  TimelineKeyboardMonitor keyboardMonitor_;
  TimelineAudioPlayerFactory audioPlayerFactory_;
  std::unique_ptr<TimelineAudioPlayer> audioPlayer_;
  TimelineShortcutsSheetFactory shortcutsSheetFactory_;

  TimelineHeaderBar* header_ = nullptr;
  TimelineEditToolbar* toolbar_ = nullptr;
  TimelineArea* area_ = nullptr;
};

}  // namespace vorna
