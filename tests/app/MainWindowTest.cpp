#include <gtest/gtest.h>

#include "app/MainWindow.hpp"

namespace vorna {
namespace {

TEST(MainWindow, IsTitledVorna) {
  MainWindow window;
  window.show();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Vorna"));
  EXPECT_TRUE(window.isVisible());
}

}  // namespace
}  // namespace vorna
