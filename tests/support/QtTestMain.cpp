// The shared main of tests that need Qt: a QApplication on the offscreen platform, or on
// the real X server or the Wayland compositor when the test executable is built for it.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
#if defined(VORNA_TEST_PLATFORM_XCB)
  qputenv("QT_QPA_PLATFORM", "xcb");
#elif defined(VORNA_TEST_PLATFORM_WAYLAND)
  qputenv("QT_QPA_PLATFORM", "wayland");
#else
  qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
