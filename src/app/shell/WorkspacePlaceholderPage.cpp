#include "app/shell/WorkspacePlaceholderPage.hpp"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/menubar/MenuBarStatusIcon.hpp"
#include "ui/style/TextStyles.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna {

// The model is held by reference and must outlive the page; VornaRootView::returnHome keeps it
// until the page is destroyed.
WorkspacePlaceholderPage::WorkspacePlaceholderPage(RecordingWorkspaceModel& model, std::function<void()> onReturnHome,
                                                   QWidget* parent)
    : QWidget(parent), model_(model) {
  // VornaMainWindow reads this as the page's own minimum and may lower it on a small screen.
  setMinimumSize(1180, 760);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  home_ = new QPushButton(QStringLiteral("Vorna"), this);
  home_->setToolTip(QStringLiteral("Home"));
  home_->setAccessibleName(QStringLiteral("Home"));
  home_->setFont(systemFont(20, TextWeight::black));
  connect(home_, &QPushButton::clicked, this, [onReturnHome = std::move(onReturnHome)] { onReturnHome(); });
  title_ = new QLabel(this);
  title_->setFont(textFont(TextStyle::title3));
  layout->addWidget(home_, 0, Qt::AlignLeft);
  layout->addWidget(title_);
  layout->addStretch(1);
  connect(&model_, &RecordingWorkspaceModel::projectMetadataChanged, this, &WorkspacePlaceholderPage::refresh);
  connect(&model_, &RecordingWorkspaceModel::recordingStateChanged, this, &WorkspacePlaceholderPage::refresh);
  // The signals tell only of later changes, so the first text is set here.
  refresh();
}

// Both signals lead here and the whole line is rebuilt from the model, so their order does not
// matter. A project named "Demo" reads "Demo - " followed by the state's label.
void WorkspacePlaceholderPage::refresh() {
  title_->setText(QString::fromStdString(model_.projectMetadata().projectName) + QStringLiteral(" - ") +
                  statusStateLabel(model_.recordingState()));
}

}  // namespace vorna
