/*
 * Builds a 1280 by 800 window whose only content is a centred label, owned by the window.
 */
#include "app/MainWindow.hpp"

#include <QLabel>

namespace vorna {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Vorna"));
  auto* placeholder = new QLabel(QStringLiteral("Vorna"), this);
  placeholder->setAlignment(Qt::AlignCenter);
  setCentralWidget(placeholder);
  resize(1280, 800);
}

}  // namespace vorna
