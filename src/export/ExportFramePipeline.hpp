#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <thread>
#include <vector>

#include "export/ExportByteBudget.hpp"
#include "export/ExportFrameContent.hpp"
#include "export/ExportFrameDrawer.hpp"
#include "export/ExportFrameReorder.hpp"
#include "export/ExportRenderRequest.hpp"
#include "export/ExportSourceReader.hpp"
#include "export/ExportStageQueue.hpp"
#include "export/PaintingThread.hpp"
#include "media/BgraToYuv420Converter.hpp"
#include "media/Scaler.hpp"
#include "media/VideoFrame.hpp"

namespace vorna {

// Drawn frames go back here once they are encoded, so that a render reuses the same few
// frame buffers instead of allocating one per frame. At most `most` are out at once: a
// taker waits for one to come back rather than making another.
class ExportFramePool {
 public:
  ExportFramePool(PixelFormat format, int width, int height, std::size_t most)
      : format_(format), width_(width), height_(height), most_(most) {}

  // A free frame; a new one while fewer than `most` are out; else waits for one to come
  // back. None once aborted. Throws ExportRendererError::couldNotCreatePixelBuffer when none
  // can be made.
  std::optional<VideoFrame> take();
  // Takes a frame back. One whose pixels something else still holds is let go, and a new
  // one may be made in its place.
  void give(VideoFrame frame);
  // Wakes a waiting taker, and every later one, with none.
  void abort();

 private:
  const PixelFormat format_;
  const int width_;
  const int height_;
  const std::size_t most_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<VideoFrame> frames_;  // guarded by mutex_: those free
  std::size_t out_ = 0;             // guarded by mutex_: those taken and not given back
  bool aborted_ = false;            // guarded by mutex_
};

// The frame loop of one render in overlapping stages. The planner thread lays out each
// frame and has its source pictures decoded, each slot's on a thread of its own, side by
// side (ExportReaderCalls::sideBySide); the drawer threads (one, see drawerCount) take the
// planned frames in turn, paint them and convert them into frames of the encoder's layout;
// the thread that owns the pipeline takes the finished frames in order with `next` and
// encodes them. Drawing and conversion run beside the encoder rather than on its thread, so
// the encoder is fed without waiting. Every frame in flight holds megabytes, more the larger
// the export, so nothing is made ahead beyond need and no frame is ever dropped: one planned
// frame waits for a drawer; the source pictures out (planned, waiting, or being painted) stay
// within `pictureBytes`, or one frame's when a frame's alone are more; a drawer lets go of a
// frame's source pictures as soon as it has painted them; and a drawer that gets more than a
// frame ahead of the encoder waits. What needs none of that room is done before the wait for
// it: the planner has a frame's pictures decoded (the decoders hold a picture either way) and
// scaled only once there is room for them, and a drawer makes a frame's blurred backdrops
// before it takes the frame buffer that the encoder may still hold.
//
// For the same reason no whole BGRA canvas is held where it can be helped. For the encoder's
// usual layout a drawer paints a band of rows at a time and converts each band straight into
// a frame buffer of the pool (the encoder's 4:2:0 frame, three eighths of the canvas's bytes),
// which the encoder hands back once it has copied it. A frame whose shapes blur what lies
// beneath them is painted whole on a canvas of the drawer's own, made when first needed,
// which is converted where it lies and goes to the encoder as it is; a layout the drawer
// cannot convert itself goes from that canvas through the scaler into a buffer of the pool.
//
// More frame buffers and decoding threads than these feed the encoder sooner without making
// the export shorter: at 1080 x 1920, a second frame buffer with the screen decoded on two
// threads halved the encoder's wait for frames (5.4 to 2.8 s of an 8 s export), and its own
// calls took as much longer, the cores being all but full by then.
//
class ExportFramePipeline {
 public:
  // The source pictures out at once, in bytes: room for two frames' up to 1440 x 2560 (about
  // 9.3 MB a frame there), so that the planner decodes the next frame's pictures while the
  // drawer paints the last one's. With one frame's room the two took turns, and an export at
  // 1080 x 1920 took 1.86 times x264 alone's wall instead of 1.34. A frame at 2160 x 3840
  // (about 19 MB of pictures) has its pictures out alone, which keeps the export there within
  // 60 MB above x264 alone's memory. It costs wall time there: the scaling of a frame's
  // pictures waits for the drawer to let go of the last frame's, and the drawer's painting for
  // the encoder to hand back the one frame buffer. With the decoding and the backdrops done
  // before those waits the export takes 1.2 to 1.3 times x264 alone's wall there (1.45 to 1.5
  // with them inside, where room for two frames' pictures and a second frame buffer made it 1.3
  // times, at 84 MB above x264 alone).
  static constexpr std::size_t kPictureBytes = std::size_t{20} << 20;

  // `request`, `readers` and `drawer` must outlive the pipeline. Frames are drawn at the
  // size of `output` and converted with it (ExportVideoWriter::conversionSettings).
  ExportFramePipeline(const ExportRenderRequest& request, ExportSourceReaders& readers, const ExportFrameDrawer& drawer,
                      const ScalerSettings& output, int fps, std::int64_t frameCount, std::stop_token stop,
                      std::size_t pictureBytes = kPictureBytes);
  ~ExportFramePipeline();
  ExportFramePipeline(const ExportFramePipeline&) = delete;
  ExportFramePipeline& operator=(const ExportFramePipeline&) = delete;

  // The next finished frame, in order; waits for it. None when the stages ended early. Each
  // frame is handed back (`recycle`) before the next is asked for: its drawer paints a later
  // frame in its pixels, once it is back.
  std::optional<VideoFrame> next();
  // Hands an encoded frame back for reuse.
  void recycle(VideoFrame frame);
  // Stops every stage and waits for them.
  void stop();
  // Stops, then rethrows the first failure of a stage, if there was one.
  void rethrowFailure();

  // The most bytes of source pictures that were out at once; for tests and diagnostics.
  std::size_t mostPictureBytes() const { return pictureBytes_.mostOut(); }

 private:
  struct PlannedFrame {
    std::int64_t index = 0;
    ExportByteBudget::Share share;  // the pictures' bytes, given back once they are gone
    ExportFrameContent content;     // destroyed before `share`
  };

  void draw(const ExportFrameDrawer& drawer, const ScalerSettings& output);
  // Paints `content` a band at a time in `band` and converts each band into `frame`.
  static void drawInBands(const ExportFrameDrawer& drawer, const ExportFrameContent& content, QImage& band,
                          ExportBackdropBlurs& blurs, BgraToYuv420Converter& converter, VideoFrame& frame);
  void fail(std::exception_ptr error);
  // Wakes every stage with nothing, for good.
  void abortStages();

  ExportFramePool pool_;
  ExportByteBudget pictureBytes_;  // before the frames that hold shares of it
  ExportStageQueue<PlannedFrame> planned_;
  ExportFrameReorder<VideoFrame> drawn_;
  std::atomic<int> drawersLeft_;
  std::mutex mutex_;
  std::condition_variable canvasReturned_;
  std::exception_ptr failure_;  // guarded by mutex_
  // Guarded by mutex_: the drawers' canvases out with the encoder (by their pixels), and
  // whether the stages were stopped.
  std::set<const std::uint8_t*> canvasesOut_;
  bool stopped_ = false;
  // Last, so they are started after and stopped before everything they use.
  std::thread planner_;
  std::vector<PaintingThread> drawers_;  // on threads of Qt's pool, see PaintingThread
};

}  // namespace vorna
