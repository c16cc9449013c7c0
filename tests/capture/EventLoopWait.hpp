#pragma once

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <thread>

namespace vorna::test {

// Runs the main thread's event loop until `condition` holds or `timeout` has passed; returns
// whether it holds. The timeout only keeps a broken test from hanging: it is generous and
// never the thing a test checks.
inline bool runEventsUntil(const std::function<bool()>& condition,
                           std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace vorna::test
