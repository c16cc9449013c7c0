/*
 * Shows the audio input read through the binding and reports a new choice back through it. A click
 * on the button awaits the source refresh, then `setPickerPresented` builds the popover from
 * freshly read inputs; a choice goes through `choose`, which reports it and closes the popover.
 * `refreshNow` brings the labels, the button and an open picker up to date from one reading.
 * Opening and closing both go through `setPickerPresented`, which keeps the flag, the popover
 * pointer and the signal in step.
 */
#include "ui/controls/AudioInputSectionView.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/controls/AudioInputPickerContent.hpp"
#include "ui/controls/ControlSectionView.hpp"
#include "ui/controls/ControlText.hpp"
#include "ui/controls/FittedTextLabel.hpp"
#include "ui/style/Popover.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/style/TextStyles.hpp"

namespace vorna {

namespace {

// A free function with by-value parameters: the coroutine frame owns the refresh callback and a
// weak pointer, so neither depends on the section living through the await. If the refresh throws,
// the picker still opens with whatever the inputs then hold.
QCoro::Task<void> refreshThenPresent(std::function<QCoro::Task<void>()> refresh,
                                     QPointer<AudioInputSectionView> section) {
  try {
    if (refresh) co_await refresh();
  } catch (...) {
  }
  if (section) section->setPickerPresented(true);
}

}  // namespace

bool hasSelectedAudioInput(const std::optional<AudioInputDefinition>& input) {
  return input.has_value() && !input->id.empty();
}

AudioInputSectionView::AudioInputSectionView(AudioInputSectionBinding binding, QWidget* parent)
    : QWidget(parent), binding_(std::move(binding)) {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* names = new QVBoxLayout;
  names->setSpacing(4);
  names->addWidget(makeControlLabel(QStringLiteral("Input"), textFont(TextStyle::caption, TextWeight::medium),
                                    secondaryTextColor(), content));
  name_ = new FittedTextLabel(textFont(TextStyle::subheadline), primaryTextColor(), 0.82, 1, content);
  names->addWidget(name_);
  row->addLayout(names, 1);
  picker_ = new StyledButton(ButtonLook::bordered, content);
  picker_->setHelp(QStringLiteral("Choose audio input"));
  row->addWidget(picker_);

  section_ = new ControlSectionView(
      {QStringLiteral("Audio"), QStringLiteral("Off"), QStringLiteral("waveform"), false, {}, {}, {}}, content, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(section_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

  connect(picker_, &QAbstractButton::clicked, this, &AudioInputSectionView::pickerClicked);
  // Runs last because it writes to the card, the label and the button created above, replacing the
  // card's initial subtitle.
  refreshNow();
}

AudioInputSectionView::~AudioInputSectionView() = default;

AudioInputSectionInputs AudioInputSectionView::readInputs() const {
  // Without a reader the defaults apply: no input, no options and no refresh running, so the
  // section reads "Off" and the button stays enabled.
  return binding_.read ? binding_.read() : AudioInputSectionInputs{};
}

void AudioInputSectionView::scheduleRefresh() { nextTurnRefresh_.schedule(); }

void AudioInputSectionView::refreshNow() {
  const AudioInputSectionInputs inputs = readInputs();
  const bool hasInput = hasSelectedAudioInput(inputs.selectedAudioInput);
  const QString name = hasInput ? QString::fromStdString(inputs.selectedAudioInput->displayName) : QString();
  section_->setSubtitle(hasInput ? name : QStringLiteral("Off"));
  name_->setText(hasInput ? name : QStringLiteral("No Audio"));
  // The chosen input is the picker's value: a screen reader says it with the button.
  if (picker_->accessibleDescription() != name_->text()) picker_->setAccessibleDescription(name_->text());
  picker_->setSymbol(inputs.isRefreshingSourceOptions ? QStringLiteral("arrow.triangle.2.circlepath")
                                                      : QStringLiteral("mic"));
  picker_->setEnabled(!inputs.isRefreshingSourceOptions);
  // An open picker gets the same reading as the labels; the popover is placed again because a
  // changed list can change its height.
  if (AudioInputPickerContent* picker = pickerContent()) {
    picker->showState(inputs.audioInputOptions, inputs.isRefreshingSourceOptions, inputs.selectedAudioInput);
    popover_->reposition();
  }
}

AudioInputPickerContent* AudioInputSectionView::pickerContent() const {
  return popover_ ? qobject_cast<AudioInputPickerContent*>(popover_->content()) : nullptr;
}

void AudioInputSectionView::setPickerPresented(bool presented) {
  // Makes a repeated request do nothing, so two refresh tasks that finish one after the other open
  // one popover and emit one signal.
  if (presented == isPickerPresented_) return;
  isPickerPresented_ = presented;
  if (!presented) {
    if (popover_) {
      Popover* popover = popover_;
      // Cleared before `close`, so a `dismissed` signal raised by closing no longer matches
      // `popover_` and does not enter this method again.
      popover_ = nullptr;
      popover->close();
      // Deleted later because the call can come from a signal of the popover or its content, which
      // must outlive that signal's delivery.
      popover->deleteLater();
    }
    emit pickerPresentedChanged(false);
    return;
  }
  auto* popover = new Popover(AudioInputPickerContent::kWidth, this);
  auto* content = new AudioInputPickerContent;
  const AudioInputSectionInputs inputs = readInputs();
  content->showState(inputs.audioInputOptions, inputs.isRefreshingSourceOptions, inputs.selectedAudioInput);
  connect(content, &AudioInputPickerContent::inputChosen, this, [this](const AudioInputDefinition& input) {
    choose(input.id.empty() ? std::nullopt : std::optional<AudioInputDefinition>(input));
  });
  connect(content, &AudioInputPickerContent::noAudioChosen, this, [this] {
    // Reads the inputs again at the click: with nothing selected there is nothing to clear, and
    // the picker stays open.
    if (hasSelectedAudioInput(readInputs().selectedAudioInput)) choose(std::nullopt);
  });
  popover->setContent(content);
  // `changeEvent` passes on later changes only, so a new popover takes the current state here.
  popover->setEnabled(isEnabled());
  connect(popover, &Popover::dismissed, this, [this, popover] {
    // A popover that has already been replaced or closed must not close the current one.
    if (popover_ == popover) setPickerPresented(false);
  });
  popover_ = popover;
  popover->showFor(picker_);
  emit pickerPresentedChanged(true);
}

void AudioInputSectionView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange && popover_) popover_->setEnabled(isEnabled());
  QWidget::changeEvent(event);
}

void AudioInputSectionView::pickerClicked() {
  // Checked again here because the button's enabled state dates from the last refresh and may lag
  // behind the inputs.
  if (readInputs().isRefreshingSourceOptions) return;
  refreshThenPresent(binding_.actions.refreshSourceOptions, QPointer<AudioInputSectionView>(this));
}

void AudioInputSectionView::choose(std::optional<AudioInputDefinition> input) {
  // Reported before closing, so listeners to `pickerPresentedChanged` run after the host has
  // received the choice.
  if (binding_.actions.chooseAudioInput) binding_.actions.chooseAudioInput(std::move(input));
  setPickerPresented(false);
}

}  // namespace vorna
