#pragma once

// The control center's "Audio" section: a card titled "Audio" whose subtitle is the selected
// microphone's name ("Off" without one), holding "Input" over that name ("No Audio") and
// the picker button ("mic"; the refresh symbol and disabled while the source options are
// refreshed; help "Choose audio input").
//
// The picker button starts a task that awaits the refresh and then presents the picker if
// the section still exists. A microphone row or "No Audio" reports the choice (the host
// stores it and saves) and then closes the picker; an outside click or Escape closes it
// without a change. `pickerPresentedChanged` tells the panel, which keeps the flag. The
// popover is a window of its own: it takes the section's enabled state whenever that
// changes. An input with an empty id counts as no input.
//
// Main thread only.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "document/AudioInputDefinition.hpp"
#include "ui/controls/NextTurnRefresh.hpp"

namespace vorna {

class AudioInputPickerContent;
class ControlSectionView;
class FittedTextLabel;
class Popover;
class StyledButton;

struct AudioInputSectionInputs {
  std::optional<AudioInputDefinition> selectedAudioInput;
  std::vector<AudioInputDefinition> audioInputOptions;
  bool isRefreshingSourceOptions = false;

  friend bool operator==(const AudioInputSectionInputs&, const AudioInputSectionInputs&) = default;
};

struct AudioInputSectionActions {
  std::function<QCoro::Task<void>()> refreshSourceOptions;
  // Stores the choice (none: no audio) and saves at once.
  std::function<void(std::optional<AudioInputDefinition>)> chooseAudioInput;
};

struct AudioInputSectionBinding {
  std::function<AudioInputSectionInputs()> read;
  AudioInputSectionActions actions;
};

// Whether `input` names a microphone: present with a non-empty id.
bool hasSelectedAudioInput(const std::optional<AudioInputDefinition>& input);

class AudioInputSectionView : public QWidget {
  Q_OBJECT

 public:
  explicit AudioInputSectionView(AudioInputSectionBinding binding, QWidget* parent = nullptr);
  ~AudioInputSectionView() override;

  void refreshNow();
  void scheduleRefresh();

  bool isPickerPresented() const { return isPickerPresented_; }
  void setPickerPresented(bool presented);

  ControlSectionView* section() const { return section_; }
  FittedTextLabel* inputNameLabel() const { return name_; }
  StyledButton* pickerButton() const { return picker_; }
  Popover* pickerPopover() const { return popover_; }
  AudioInputPickerContent* pickerContent() const;

 signals:
  void pickerPresentedChanged(bool presented);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  AudioInputSectionInputs readInputs() const;
  void pickerClicked();
  void choose(std::optional<AudioInputDefinition> input);

  AudioInputSectionBinding binding_;
  bool isPickerPresented_ = false;
  NextTurnRefresh nextTurnRefresh_{*this, [this] { refreshNow(); }};
  ControlSectionView* section_ = nullptr;
  FittedTextLabel* name_ = nullptr;
  StyledButton* picker_ = nullptr;
  QPointer<Popover> popover_;
};

}  // namespace vorna
