/*
 * Keeps one mutex-guarded record for the readers of a node: frames go in through publish, sizes
 * through learnSize, and the first giveUp latches its reason. Callbacks run under that same
 * non-recursive mutex, so one that calls back in would deadlock.
 */
#include "capture/pipewire/PipeWireNodeShare.hpp"

#include <utility>

namespace vorna::pipewire {

PipeWireNodeShare::PipeWireNodeShare(int width, int height, bool picturesFillFormat)
    : picturesFillFormat_(picturesFillFormat), width_(width), height_(height) {}

void PipeWireNodeShare::publish(const ScreenFrame& frame) {
  const std::lock_guard lock(lock_);
  last_ = frame;
  if (pictureSeen_) return;
  pictureSeen_ = true;
  for (const auto& [ticket, wake] : waiting_) wake();
}

std::optional<ScreenFrame> PipeWireNodeShare::lastPicture() const {
  const std::lock_guard lock(lock_);
  return last_;
}

bool PipeWireNodeShare::pictureSeen() const {
  const std::lock_guard lock(lock_);
  return pictureSeen_;
}

std::uint64_t PipeWireNodeShare::waitForPicture(std::function<void()> wake) {
  const std::lock_guard lock(lock_);
  const std::uint64_t ticket = nextTicket_++;
  // Only the first publish calls these, so a wake registered after it never runs; pictureSeen
  // tells a reader whether that moment has passed.
  waiting_.emplace(ticket, std::move(wake));
  return ticket;
}

void PipeWireNodeShare::stopWaiting(std::uint64_t ticket) {
  const std::lock_guard lock(lock_);
  waiting_.erase(ticket);
}

void PipeWireNodeShare::learnSize(const PipeWireSourceSize& size) {
  if (size.width <= 0 || size.height <= 0) return;
  const std::lock_guard lock(lock_);
  // A format's size stands where nothing better is known: the desktop's word, for a node whose
  // pictures fill the format, is not.
  const bool known = width_ > 0 && height_ > 0 && (sizeFromReader_ || !picturesFillFormat_);
  // With 1712 x 962 given for a display, a format of 2560 x 1440 replaces it and sets
  // sizeFromReader_; later format sizes are then ignored, while a picture's size still replaces
  // it.
  if (!size.fromPicture && known) return;
  width_ = size.width;
  height_ = size.height;
  sizeFromReader_ = true;
}

std::pair<int, int> PipeWireNodeShare::size() const {
  const std::lock_guard lock(lock_);
  return {width_, height_};
}

void PipeWireNodeShare::setGiveUpHandler(std::function<void()> handler) {
  const std::lock_guard lock(lock_);
  onGiveUp_ = std::move(handler);
}

void PipeWireNodeShare::revoke() {
  // Taking the lock waits out a handler already running in giveUp, so none runs after this
  // returns.
  const std::lock_guard lock(lock_);
  onGiveUp_ = nullptr;
}

void PipeWireNodeShare::giveUp(const std::string& text) {
  const std::lock_guard lock(lock_);
  if (givenUp_) return;
  // Stored first, so later calls return early and keep this text, even when no handler is set.
  givenUp_ = text;
  if (onGiveUp_) onGiveUp_();
}

std::optional<std::string> PipeWireNodeShare::givenUp() const {
  const std::lock_guard lock(lock_);
  return givenUp_;
}

}  // namespace vorna::pipewire
