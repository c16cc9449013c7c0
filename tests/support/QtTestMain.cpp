// The shared main of tests that need Qt: a QApplication on the offscreen platform, or on
// the real X server when the test executable is built for it.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
#ifdef VORNA_TEST_PLATFORM_XCB
  qputenv("QT_QPA_PLATFORM", "xcb");
#else
  qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
