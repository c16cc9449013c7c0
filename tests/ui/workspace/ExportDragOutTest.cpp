// The exported file dragged off the export's result card into another application: a GTK
// drop target in a process of its own on the test X server, the drag made by the X server's
// own pointer (XTEST) from a thread with a connection of its own, as a user's hand would, while
// the application runs its event loop; what the target received is read from its output.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "WorkspaceScreenTestSupport.hpp"
#include "capture/EventLoopWait.hpp"
#include "ui/workspace/ExportProgressOverlay.hpp"
#include "ui/workspace/ExportedFileDragItem.hpp"

namespace vorna::test {
namespace {

// A hand on the X server's pointer, on a connection of its own: it goes on while the
// application's thread is inside its drag loop.
class XTestHand {
 public:
  XTestHand() : connection_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, 13, "XdndSelection"), nullptr);
    if (atom != nullptr) selection_ = atom->atom;
    free(atom);
  }
  ~XTestHand() { xcb_disconnect(connection_); }

  void moveTo(QPoint at) {
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(at.x()),
                        static_cast<int16_t>(at.y()), 0);
    sync();
  }
  void button(bool pressed) {
    xcb_test_fake_input(connection_, pressed ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0,
                        0, 0);
    sync();
  }
  // The X server's screen within `area` as it shows now.
  QImage picture(QRect area) {
    xcb_get_image_reply_t* image =
        xcb_get_image_reply(connection_,
                            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<int16_t>(area.x()),
                                          static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                                          static_cast<uint16_t>(area.height()), ~0U),
                            nullptr);
    if (image == nullptr) return {};
    const QImage shown = QImage(xcb_get_image_data(image), area.width(), area.height(), QImage::Format_RGB32).copy();
    free(image);
    return shown;
  }
  // Whether a drag holds the X server's drag and drop selection.
  bool dragging() {
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection_), nullptr);
    const bool owned = owner != nullptr && owner->owner != XCB_NONE;
    free(owner);
    return owned;
  }

 private:
  void sync() { free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

  xcb_connection_t* connection_;
  xcb_window_t root_ = XCB_NONE;
  xcb_atom_t selection_ = XCB_NONE;
};

// Moves `hand` from `from` to `to` in steps, each given the two toolkits' time to answer it
// (XdndPosition and XdndStatus go through the X server between the processes).
void glide(XTestHand& hand, QPoint from, QPoint to, int steps) {
  for (int i = 1; i <= steps; ++i) {
    hand.moveTo(from + (to - from) * i / steps);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

using ExportDragOutTest = WorkspaceScreenTest;

TEST_F(ExportDragOutTest, TheExportedFileDraggedOffTheCardReachesAnotherApplication) {
  // The result of an export that wrote one file, as the card shows it.
  std::filesystem::create_directories(out);
  const std::filesystem::path file = out / "Launch Day.mp4";
  std::ofstream(file) << "exported";
  auto m = recordedModel(timelineOf({1.0}));
  m->exports().setExportedVideoURLs({file});
  m->exports().setExportStatus("Exported Launch Day.mp4");
  m->exports().setIsExportResultPresented(true);
  show(std::move(m), {}, QSize(600, 620));
  screen->move(0, 0);
  ExportedFileDragItem& item = screen->exportOverlay().dragItem();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
  ASSERT_TRUE(item.isVisible());
  EXPECT_EQ(item.name().text(), QStringLiteral("Launch Day.mp4"));
  ASSERT_NE(item.icon().pixmap().cacheKey(), QPixmap().cacheKey());
  EXPECT_FALSE(item.icon().pixmap().isNull()) << "the icon of the file's type";
  saveGrabForReview(*screen, QStringLiteral("export-drag-card"));

  const QRect target(760, 120, 240, 200);
  QProcess dropTarget;
  dropTarget.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(VORNA_DROP_TARGET), QString::number(target.x()), QString::number(target.y()),
                    QString::number(target.width()), QString::number(target.height())});
  ASSERT_TRUE(dropTarget.waitForStarted());
  QByteArray output;
  ASSERT_TRUE(runEventsUntil([&] {
    output += dropTarget.readAllStandardOutput();
    return output.contains("ready\n") || dropTarget.state() == QProcess::NotRunning;
  })) << "the drop target did not show";
  ASSERT_TRUE(output.contains("ready\n")) << dropTarget.readAllStandardError().toStdString();

  const QPoint grip = item.mapToGlobal(item.rect().center());
  std::atomic<bool> startedDrag = false;
  QImage dragPicture;  // the screen under the drag, just before the drop
  std::thread hand([&] {
    XTestHand pointer;
    pointer.moveTo(grip);
    pointer.button(true);
    // The drag starts once the pointer has left the item's drag distance.
    QPoint at = grip;
    for (int i = 0; i < 40 && !pointer.dragging(); ++i) {
      at += QPoint(3, 0);
      glide(pointer, at - QPoint(3, 0), at, 1);
    }
    startedDrag = pointer.dragging();
    glide(pointer, at, target.center(), 25);
    glide(pointer, target.center(), target.center() + QPoint(4, 4), 4);
    dragPicture = pointer.picture(QRect(0, 0, 1100, 640));
    pointer.button(false);
  });
  const bool dropped = runEventsUntil([&] {
    output += dropTarget.readAllStandardOutput();
    return output.contains("dropped") || dropTarget.state() == QProcess::NotRunning;
  });
  hand.join();
  output += dropTarget.readAllStandardOutput();
  dropTarget.kill();
  dropTarget.waitForFinished();
  saveGrabForReview(dragPicture, QStringLiteral("export-drag-over-target"));
  EXPECT_TRUE(startedDrag) << "no drag held the XDND selection";
  ASSERT_TRUE(dropped) << output.toStdString();
  EXPECT_EQ(output.mid(output.indexOf("dropped")).trimmed(),
            "dropped " + QUrl::fromLocalFile(QFile::decodeName(file.c_str())).toEncoded());
}

TEST(ExportedFileDragData, CarriesEveryFileAsItsURL) {
  const auto data = ExportedFileDragItem::dragData({"/tmp/Out/A b.mp4", "/tmp/Out/./C.mp4"});
  EXPECT_TRUE(data->hasFormat(QStringLiteral("text/uri-list")));
  EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/Out/A b.mp4")),
                                       QUrl::fromLocalFile(QStringLiteral("/tmp/Out/C.mp4"))}));
}

}  // namespace
}  // namespace vorna::test
