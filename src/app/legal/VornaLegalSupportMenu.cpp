#include "app/legal/VornaLegalSupportMenu.hpp"

#include <QDesktopServices>
#include <QMenu>

#include "app/DarkAppearance.hpp"
#include "app/legal/SupportMail.hpp"

namespace vorna {

VornaLegalSupportMenu::VornaLegalSupportMenu(const AppInfo& info, QWidget* parent)
    : QToolButton(parent), info_(info), menu_(new QMenu(this)) {
  setText(QStringLiteral("\u2699"));
  QFont symbolFont = font();
  symbolFont.setPixelSize(16);
  symbolFont.setBold(true);
  setFont(symbolFont);
  setFixedSize(34, 28);
  setAutoRaise(true);
  setCursor(Qt::PointingHandCursor);
  setToolTip(QStringLiteral("Legal and support"));
  setAccessibleName(QStringLiteral("Legal and Support"));
  setStyleSheet(
      QStringLiteral("QToolButton { color: rgb(48, 209, 88); background: rgba(48, 209, 88, 20);"
                     " border: none; border-radius: 8px; }"
                     "QToolButton::menu-indicator { image: none; width: 0px; }"));

  menu_->setPalette(darkAppearancePalette());
  menu_->setStyleSheet(
      QStringLiteral("QMenu::separator { height: 1px; background: rgba(255, 255, 255, 40); margin: 4px 8px; }"));
  connect(menu_->addAction(QStringLiteral("Privacy")), &QAction::triggered, this,
          [this] { emit legalDocumentRequested(VornaLegalDocument::privacyPolicy); });
  connect(menu_->addAction(QStringLiteral("Terms")), &QAction::triggered, this,
          [this] { emit legalDocumentRequested(VornaLegalDocument::termsOfUse); });
  menu_->addSeparator();
  connect(menu_->addAction(QStringLiteral("Contact Support")), &QAction::triggered, this, [this] { contactSupport(); });
  menu_->addSeparator();
  menu_->addAction(appVersionText())->setEnabled(false);

  setMenu(menu_);
  setPopupMode(QToolButton::InstantPopup);
}

void VornaLegalSupportMenu::contactSupport() {
  if (const std::optional<QUrl> url = supportMailUrl(info_)) {
    QDesktopServices::openUrl(*url);
  }
}

QString VornaLegalSupportMenu::supportMailBody() const { return vorna::supportMailBody(info_); }

QString VornaLegalSupportMenu::appVersionText() const { return vorna::appVersionText(info_); }

}  // namespace vorna
