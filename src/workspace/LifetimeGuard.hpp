#pragma once

// Callbacks that must not keep their receiver alive, nor reach it once it is gone: what the
// workspace hands to capture (frames, interruptions, preview failures) and to its timers.
//
// `whileAlive(receiver, f)` returns a callable that calls `f(receiver, args...)` while the
// receiver exists and does nothing afterwards. The receiver is watched through a QPointer,
// so the callable must be called on the receiver's thread (capture delivers its callbacks on
// the main thread). A task that waits does the same by hand:
//
//   QPointer<RecordingWorkspaceModel> guard(this);
//   co_await ...;
//   if (!guard) co_return;

#include <QPointer>
#include <type_traits>
#include <utility>

namespace vorna {

template <class Receiver, class Function>
auto whileAlive(Receiver& receiver, Function function) {
  static_assert(std::is_base_of_v<QObject, Receiver>, "the receiver is watched as a QObject");
  return [guard = QPointer<Receiver>(&receiver), function = std::move(function)](auto&&... args) {
    if (Receiver* alive = guard.data()) function(*alive, std::forward<decltype(args)>(args)...);
  };
}

}  // namespace vorna
