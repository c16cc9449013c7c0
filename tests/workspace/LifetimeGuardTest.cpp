// Callbacks that reach their receiver only while it exists.
#include <gtest/gtest.h>

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "workspace/LifetimeGuard.hpp"

namespace vorna {
namespace {

// Wraps a function with whileAlive around a QObject receiver, calls it once while the receiver
// lives and once after its destruction, and checks that the second call does not run the function.
struct Receiver : QObject {
  std::string last;
};

TEST(LifetimeGuardTest, ACallbackReachesItsReceiverOnlyWhileItExists) {
  auto receiver = std::make_unique<Receiver>();
  int calls = 0;
  const std::function<void(int, const std::string&)> callback =
      whileAlive(*receiver, [&](Receiver& r, int slot, const std::string& message) {
        ++calls;
        r.last = std::to_string(slot) + " " + message;
      });

  callback(2, "Camera capture was interrupted.");
  EXPECT_EQ(receiver->last, "2 Camera capture was interrupted.");

  // The counter lives in the test, not in the receiver, so it can still be read after this.
  receiver.reset();
  callback(1, "Screen capture stopped unexpectedly.");
  EXPECT_EQ(calls, 1) << "nothing reaches a receiver that is gone";
}

}  // namespace
}  // namespace vorna
