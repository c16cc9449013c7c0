// The reserve of screen grabbers, with real grabbers on the X server of the test run.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "capture/x11/ScreenGrabber.hpp"
#include "capture/x11/ScreenGrabberReserve.hpp"

namespace vorna {
namespace {

using x11::ScreenGrabber;
using x11::ScreenGrabberReserve;

ScreenContentFilter displayOf(double width) { return ScreenContentFilter::display(1, Rect(0, 0, width, 100)); }

// Which grabber a start gets: the one that read the same content, else the one kept last; and
// the oldest is put out beyond the capacity.
TEST(ScreenGrabberReserveTest, TakesTheGrabberOfTheSameContentElseTheLastKept) {
  ScreenGrabberReserve reserve(std::chrono::seconds(30));
  EXPECT_EQ(reserve.take(displayOf(100)), nullptr);

  auto a = std::make_unique<ScreenGrabber>(std::nullopt);
  auto b = std::make_unique<ScreenGrabber>(std::nullopt);
  auto c = std::make_unique<ScreenGrabber>(std::nullopt);
  const ScreenGrabber* second = b.get();
  const ScreenGrabber* third = c.get();
  reserve.keep(std::move(a), displayOf(100));
  reserve.keep(std::move(b), displayOf(200));
  reserve.keep(std::move(c), displayOf(300));
  ASSERT_EQ(reserve.size(), ScreenGrabberReserve::kCapacity) << "the oldest is put out";

  EXPECT_EQ(reserve.take(displayOf(200)).get(), second) << "the same content, though not kept last";
  reserve.keep(std::make_unique<ScreenGrabber>(std::nullopt), displayOf(400));
  const auto other = reserve.take(displayOf(100));
  EXPECT_NE(other, nullptr) << "no grabber read it any more: the one kept last";
  EXPECT_NE(other.get(), third);
  EXPECT_EQ(reserve.take(displayOf(100)).get(), third);
  EXPECT_EQ(reserve.size(), 0U);
}

}  // namespace
}  // namespace vorna
