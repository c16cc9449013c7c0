#pragma once

// The signals that ask a process to end (SIGTERM from a logout or `kill PID`, SIGHUP when the
// session hangs up, SIGINT from Ctrl+C in a terminal) end Vorna as its Quit does, instead of
// at once: their default action would leave a take's files open, a save unfinished and an
// export's hidden file behind.
//
// The handler only writes a byte into a pipe of its own (all it may do there); the event
// loop reads it on the main thread and calls `onSignal` once for the signals read. The
// application passes its window's Quit, which stops an export and ends a take, and waits for
// them, before the loop ends. A signal that arrives while that is under way calls `onSignal`
// again, which Quit passes over.
//
// One object at a time per process: it installs the handlers as it is made and puts the
// ones it found back as it goes. Main thread only.

#include <signal.h>

#include <QObject>
#include <array>
#include <csignal>
#include <functional>

class QSocketNotifier;

namespace vorna {

class TerminationSignals final : public QObject {
  Q_OBJECT

 public:
  static constexpr std::array<int, 3> kSignals{SIGTERM, SIGHUP, SIGINT};

  explicit TerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  void readSignals();

  std::function<void()> onSignal_;
  std::array<int, 2> pipe_{-1, -1};  // read end, write end
  std::array<struct sigaction, kSignals.size()> previous_{};
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vorna
