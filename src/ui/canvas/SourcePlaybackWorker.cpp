/*
 * Runs one thread that opens segment lists, decodes the frame for the current time, scales it and
 * reports it. The owner's calls only leave the newest list, request and target under `lock_`, set
 * `changed_` and wake the thread, which takes them all together at the top of its loop. Results
 * travel back through `post` into a single waiting slot, which `take` empties on the queue.
 * Parking strips the worker down to its scaling resources, so that `attach` can give it a new
 * receiver.
 */
#include "ui/canvas/SourcePlaybackWorker.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "export/ExportSourceReaderClip.hpp"

namespace vorna {

namespace {

// Upper limit of one wait during playback; waking early is harmless, because an unchanged picture
// is not posted again.
constexpr double kLongestSleep = 0.02;  // seconds, while playing

ExportSourceClip exportClip(const SourcePlaybackSegmentClip& segment) {
  return ExportSourceClip{segment.url, segment.startTime, segment.duration, segment.mediaStartTime, std::nullopt};
}

}  // namespace

SourcePlaybackWorker::SourcePlaybackWorker(std::shared_ptr<const PlaybackClock> clock, Deliver deliver,
                                           std::shared_ptr<PlaybackFileProbes> probes)
    : clock_(std::move(clock)),
      deliver_(std::move(deliver)),
      probes_(probes ? std::move(probes) : std::make_shared<PlaybackFileProbes>()),
      thread_([this](std::stop_token stop) { run(stop); }) {}

// The stop request also ends a wait, since both waits take the token, and it interrupts decoding
// through the cancel checks.
SourcePlaybackWorker::~SourcePlaybackWorker() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

// Blocks until the thread has cleared its state and lowered `parking_`. The wait does not last for
// a whole list or decode: `hasNewerList` and the cancel checks in `run` see the flag and give up
// early.
void SourcePlaybackWorker::park() {
  deliver_ = nullptr;
  std::unique_lock lock(lock_);
  parking_ = true;
  pendingList_.reset();
  request_.reset();
  target_ = {};
  changed_ = true;
  wake_.notify_all();
  parked_.wait(lock, [this] { return !parking_; });
}

void SourcePlaybackWorker::attach(Deliver deliver) { deliver_ = std::move(deliver); }

// Number 0 marks a list opened ahead: it is not announced and serves no request until `load`
// brings the same segments under a real number.
void SourcePlaybackWorker::prepare(std::vector<SourcePlaybackSegmentClip> segments) { load(0, std::move(segments)); }

void SourcePlaybackWorker::load(std::uint64_t number, std::vector<SourcePlaybackSegmentClip> segments) {
  {
    std::lock_guard lock(lock_);
    // Replaces a list the thread has not yet taken, so of several quick loads only the last is
    // opened.
    pendingList_ = PendingList{number, std::move(segments)};
    changed_ = true;
  }
  wake_.notify_all();
}

void SourcePlaybackWorker::request(const SourcePlaybackRequest& request) {
  {
    std::lock_guard lock(lock_);
    request_ = request;
    changed_ = true;
  }
  wake_.notify_all();
}

void SourcePlaybackWorker::setDrawTarget(const PlaybackDrawTarget& target) {
  {
    std::lock_guard lock(lock_);
    if (target_ == target) return;
    target_ = target;
    changed_ = true;
  }
  wake_.notify_all();
}

bool SourcePlaybackWorker::hasNewerList() const {
  std::lock_guard lock(lock_);
  return parking_ || pendingList_.has_value();
}

// Returns null only when the work was abandoned. A list whose files all fail still gives a reader,
// just one without clips, so it counts as opened and shows nothing.
std::unique_ptr<ExportFileSourceReader> SourcePlaybackWorker::open(const PendingList& list,
                                                                   const std::stop_token& stop) {
  std::vector<std::unique_ptr<ExportSourceReaderClip>> clips;
  for (const SourcePlaybackSegmentClip& segment : list.segments) {
    if (stop.stop_requested() || hasNewerList()) return nullptr;
    try {
      auto clip = probes_->open(exportClip(segment));
      if (!clip) continue;
      // A piece that starts at or after its file's end has nothing to show.
      if (std::isfinite(clip->assetDuration()) && clip->mediaStartTime() >= clip->assetDuration()) continue;
      clips.push_back(std::move(clip));
    } catch (const std::exception&) {
      // The file is missing or unreadable: its span shows nothing.
    }
  }
  return std::make_unique<ExportFileSourceReader>(std::move(clips));
}

void SourcePlaybackWorker::run(std::stop_token stop) {
  std::unique_ptr<ExportFileSourceReader> reader;
  std::uint64_t openedList = 0;
  // What was last handed over: for which request and target, from which decoded picture.
  std::uint64_t servedGeneration = 0;  // 0: nothing handed over since the list opened (generations start at 1)
  PlaybackDrawTarget servedTarget;
  std::optional<ExportDecodedFrame> shownDecoded;
  std::optional<ExportSourceFrame> shownPicture;
  std::vector<SourcePlaybackSegmentClip> openedSegments;  // the list `reader` has open
  bool preparing = false;  // a list opened ahead whose first picture is still to be decoded

  while (!stop.stop_requested()) {
    std::optional<PendingList> list;
    std::optional<SourcePlaybackRequest> request;
    PlaybackDrawTarget target;
    bool parking = false;
    {
      // Everything is read and `changed_` cleared under one lock. A change made after this sets
      // the flag again, so the wait at the end of the loop returns at once and no wake-up is
      // missed.
      std::lock_guard lock(lock_);
      parking = parking_;
      list = std::exchange(pendingList_, std::nullopt);
      request = request_;
      target = target_;
      changed_ = false;
    }

    if (parking) {
      // The list's clips go (their decoders to the spares); the scaler and buffers stay.
      if (reader) {
        // A reader without clips takes over the scaling resources before the old reader, and its
        // clips with it, is destroyed.
        auto kept = std::make_unique<ExportFileSourceReader>(std::vector<std::unique_ptr<ExportSourceReaderClip>>{});
        reader->passScalingTo(*kept);
        reader = std::move(kept);
      }
      openedList = 0;
      openedSegments.clear();
      preparing = false;
      readyAhead_.store(false);
      servedGeneration = 0;
      shownDecoded.reset();
      shownPicture.reset();
      for (std::atomic<int>* count :
           {&requestsServed_, &picturesScaled_, &listsOpened_, &decoderStarts_, &filesReopened_})
        count->store(0);
      {
        std::lock_guard lock(lock_);
        // Cleared under the same lock that ends the park; otherwise the next receiver could be
        // handed a result meant for the previous one.
        waiting_.reset();  // a result posted before the thread saw the park
        parking_ = false;
      }
      parked_.notify_all();
      continue;
    }

    if (list) {
      // A list opened ahead is taken as it stands: the same files, opened while the cursor
      // stood at the timeline's end.
      const bool openedAhead = reader && openedList == 0 && list->number != 0 && openedSegments == list->segments;
      if (!openedAhead) {
        auto opened = open(*list, stop);
        if (!opened) continue;  // superseded, parked or stopping
        if (reader) reader->passScalingTo(*opened);
        reader = std::move(opened);
        openedSegments = std::move(list->segments);
      }
      openedList = list->number;
      preparing = openedList == 0;
      readyAhead_.store(false);
      // Forgetting what was served makes the first answer from this list go out even if it is
      // empty, because both sameness tests below require a nonzero generation.
      servedGeneration = 0;
      shownDecoded.reset();
      shownPicture.reset();
      if (openedList == 0) continue;
      listsOpened_.fetch_add(1);
      post(SourcePlaybackResult{openedList, false, 0, std::nullopt});
      continue;  // the request may have changed meanwhile
    }

    if (preparing) {
      // Decodes from the start of the last clip and discards the frame; the point is to have the
      // decoder started. Any change cuts this short, and `readyAhead_` is set even then.
      preparing = false;
      if (const std::optional<double> newest = reader->lastClipStartTime()) {
        reader->decodedFrame(*newest, [&] {
          std::lock_guard lock(lock_);
          return stop.stop_requested() || changed_;
        });
      }
      readyAhead_.store(true);
      continue;
    }

    double wakeAt = std::numeric_limits<double>::infinity();  // on the clock; infinity: only when told
    if (reader && openedList != 0 && request && !target.isEmpty()) {
      const double now = clock_->nowSeconds();
      // A request for 5.0 s whose clock started at 40.0 stands at 5.5 s when the clock reads 40.5.
      const double t = request->isPlaying ? request->time + (now - request->clockStart) : request->time;
      // A newer request or list stops the decoding for this one: a seek's frame waits for no
      // other seek's.
      const std::uint64_t serving = request->generation;
      const auto superseded = [&] {
        std::lock_guard lock(lock_);
        return stop.stop_requested() || parking_ || pendingList_.has_value() ||
               (request_ && request_->generation != serving);
      };
      const ExportSourceReaderStats before = reader->stats();
      std::optional<ExportDecodedFrame> decoded = reader->decodedFrame(t, superseded);
      decoderStarts_.fetch_add(reader->stats().decoderStarts - before.decoderStarts);
      filesReopened_.fetch_add(reader->stats().filesOpened - before.filesOpened);
      if (superseded()) continue;
      // Compares the identity of the native picture, not its pixels; two absent pictures also
      // count as the same.
      const bool samePicture =
          servedGeneration != 0 &&
          (decoded ? shownDecoded && &decoded->picture.native() == &shownDecoded->picture.native() : !shownDecoded);
      const bool sameTarget = servedGeneration != 0 && target == servedTarget;
      // A new generation is answered even when the picture is unchanged, since the player waits
      // for its number. In that case the picture already scaled is sent again.
      if (servedGeneration != request->generation || !samePicture || !sameTarget) {
        std::optional<ExportSourceFrame> picture;
        if (decoded && samePicture && sameTarget) {
          picture = shownPicture;
        } else if (decoded) {
          if (target.recordedAspectRatio) decoded->sourceAspectRatio = target.recordedAspectRatio;
          picture = reader->scaledFrame(*decoded, [&](double aspect) { return target.contentPixels(aspect); });
          picturesScaled_.fetch_add(1);
        }
        if (servedGeneration != request->generation) requestsServed_.fetch_add(1);
        servedGeneration = request->generation;
        servedTarget = target;
        shownDecoded = std::move(decoded);
        shownPicture = picture;
        post(SourcePlaybackResult{openedList, true, request->generation, std::move(picture)});
      }
      if (request->isPlaying) {
        // At least a millisecond ahead, so a change time at or before `t` cannot make the loop
        // spin. With the request above and a next change at 5.6 s, the thread is due at clock
        // reading 40.6, reached in waits of at most 0.02 s.
        const double next = std::max(reader->nextChangeTime(t), t + 0.001);
        wakeAt = request->clockStart + (next - request->time);
      }
    }

    std::unique_lock lock(lock_);
    if (std::isfinite(wakeAt)) {
      const double wait = std::clamp(wakeAt - clock_->nowSeconds(), 0.0, kLongestSleep);
      wake_.wait_for(lock, stop, std::chrono::duration<double>(wait), [this] { return changed_; });
    } else {
      wake_.wait(lock, stop, [this] { return changed_; });
    }
  }
}

void SourcePlaybackWorker::post(SourcePlaybackResult result) {
  std::optional<ExportSourceFrame> replaced;  // released outside the lock
  bool schedule = false;
  {
    std::lock_guard lock(lock_);
    if (waiting_) {
      // Merging keeps both halves of the news: a list notice survives a later picture, and a
      // waiting picture is replaced only by a newer one.
      waiting_->loadedList = std::max(waiting_->loadedList, result.loadedList);
      if (result.hasPicture) {
        replaced = std::move(waiting_->picture);
        waiting_->hasPicture = true;
        waiting_->pictureGeneration = result.pictureGeneration;
        waiting_->picture = std::move(result.picture);
      }
    } else {
      waiting_ = std::move(result);
    }
    // At most one `take` is queued at a time; results posted before it runs join the waiting one.
    schedule = !takeScheduled_;
    takeScheduled_ = true;
  }
  if (schedule) queue_.post([this] { take(); });
}

void SourcePlaybackWorker::take() {
  std::optional<SourcePlaybackResult> result;
  {
    std::lock_guard lock(lock_);
    result.swap(waiting_);
    takeScheduled_ = false;
  }
  // Called without the lock, because the receiver may answer with a new request, which takes
  // `lock_` itself. After `park` there is no receiver, and the result is dropped.
  if (result && deliver_) deliver_(std::move(*result));
}

}  // namespace vorna
