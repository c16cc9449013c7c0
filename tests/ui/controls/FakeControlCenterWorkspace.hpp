/*
 * Stands in for the workspace in control center tests: a panel reads its inputs and calls its
 * actions through one binding, and the test inspects what was called. Every action records its
 * name, and several also change the inputs, so the next read shows the effect. Starting, pausing
 * and permission requests then wait at a gate until the test ends them, which makes the state in
 * between observable. The binding refers back to the fake, so the fake must stay in place and
 * outlive every use of it.
 */
#pragma once

// A stand-in for the workspace behind the control center: inputs the test sets, actions
// that count their calls, and awaited operations that finish when the test says so. It
// applies the popup operations the way the workspace does, so that a click shows its effect.

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/controls/ControlCenterInputs.hpp"

namespace vorna::test {

// Holds awaited operations until the test lets them end.
class OperationGate {
 public:
  // The returned future stays unfinished until finish() is called. The promise is kept in the
  // list, since destroying an unfinished one would cancel its future.
  QFuture<void> wait() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    pending_.push_back(promise);
    return promise->future();
  }
  // Ends every operation waiting now.
  void finish() {
    // The list is emptied before any promise is finished, so an operation that starts waiting in
    // response joins the next round and does not disturb this loop.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& promise : pending) promise->finish();
  }
  std::size_t waiting() const { return pending_.size(); }

 private:
  std::vector<std::shared_ptr<QPromise<void>>> pending_;
};

inline PermissionTileItem permissionItem(PermissionKind id, PermissionTileStatus status,
                                         std::optional<QString> action = std::nullopt) {
  // Every kind passed in needs a title here, because at() throws for one that is missing.
  static const std::map<PermissionKind, const char*> titles = {{PermissionKind::screenRecording, "Screen Recording"},
                                                               {PermissionKind::accessibility, "Accessibility"},
                                                               {PermissionKind::camera, "Camera"},
                                                               {PermissionKind::microphone, "Microphone"}};
  return {id, QString::fromLatin1(titles.at(id)), QStringLiteral("Needed only when a source needs it."), status,
          action};
}

inline std::vector<PermissionTileItem> allOptional() {
  return {permissionItem(PermissionKind::screenRecording, PermissionTileStatus::optional, QStringLiteral("Check")),
          permissionItem(PermissionKind::accessibility, PermissionTileStatus::optional, QStringLiteral("Open")),
          permissionItem(PermissionKind::camera, PermissionTileStatus::optional, QStringLiteral("Allow")),
          permissionItem(PermissionKind::microphone, PermissionTileStatus::optional, QStringLiteral("Allow"))};
}

struct FakeControlCenterWorkspace {
  ControlCenterInputs inputs;
  // Counts calls by name, while `log` keeps their order and also holds the " done" entries.
  std::map<std::string, int> calls;
  std::vector<std::string> log;
  std::vector<PermissionKind> requested;
  // Empty until the countdown is set, so "never set" differs from "set to false".
  std::optional<bool> storedCountdown;
  OperationGate gate;
  // Read only after the gate opens, so a test can still decide the outcome while an operation is
  // waiting.
  bool failOperations = false;

  FakeControlCenterWorkspace() {
    inputs.canEditShapes = true;
    inputs.permissionItems = allOptional();
  }
  // Lets every operation still waiting end while the fake is whole.
  ~FakeControlCenterWorkspace() { settle(); }

  // Ends the waiting operations and lets their tasks run to their end.
  void settle() {
    // Finishing the promises does not by itself run the waiting tasks to their end; the event loop
    // has to turn for that.
    gate.finish();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  void record(const std::string& name) {
    ++calls[name];
    log.push_back(name);
  }
  int count(const std::string& name) const {
    // Looks the name up without adding it, so asking about an action that was never called leaves
    // the map unchanged.
    const auto it = calls.find(name);
    return it == calls.end() ? 0 : it->second;
  }

  // An operation that waits for the gate, then fails or succeeds.
  QCoro::Task<void> awaited(std::string name) {
    record(name);
    co_await gate.wait();
    log.push_back(name + " done");
    if (failOperations) throw std::runtime_error("the operation failed");
  }

  ControlCenterBinding binding() {
    ControlCenterBinding b;
    // Hands out a copy, so a later change of the inputs shows only when the panel reads again.
    b.read = [this] { return inputs; };
    ControlCenterActions& a = b.actions;
    a.startRecording = [this] { return awaited("startRecording"); };
    a.pauseRecording = [this] { return awaited("pauseRecording"); };
    // Ends at once without the gate. The return type is written out because a coroutine's type
    // cannot be deduced.
    a.refreshPreviews = [this]() -> QCoro::Task<void> {
      record("refreshPreviews");
      co_return;
    };
    a.requestPermission = [this](PermissionKind id) {
      requested.push_back(id);
      return awaited("requestPermission");
    };
    a.setRecordCountdownEnabled = [this](bool value) {
      record("setRecordCountdownEnabled");
      storedCountdown = value;
      inputs.isRecordCountdownEnabled = value;
    };
    a.autosave = [this] { record("autosave"); };
    a.presentExportForm = [this] { record("presentExportForm"); };
    a.toggleInvertLayout = [this] {
      record("toggleInvertLayout");
      inputs.compositionState.isInverted = !inputs.compositionState.isInverted;
    };
    a.togglePopup = [this] {
      record("togglePopup");
      auto& popup = inputs.compositionState.popup;
      popup = popup ? std::nullopt : std::optional<PopupState>(PopupState{});
    };
    // The click is recorded even if it changes nothing; "composition changed" follows only a real
    // change. The two sources always differ: choosing source1 as primary makes source2 the popup.
    a.setPopupPrimarySource = [this](SourceID source) {
      record("setPopupPrimarySource");
      auto& popup = inputs.compositionState.popup;
      if (!popup || popup->primarySource == source) return;
      popup->primarySource = source;
      popup->popupSource = source == SourceID::source1 ? SourceID::source2 : SourceID::source1;
      record("composition changed");
    };
    a.setPopupPosition = [this](PopupPosition value) {
      record("setPopupPosition");
      auto& popup = inputs.compositionState.popup;
      if (!popup || popup->position == value) return;
      popup->position = value;
      record("composition changed");
    };
    // Size and shape are applied without a "composition changed" entry, unlike source and
    // position.
    a.setPopupSize = [this](PopupSize value) {
      record("setPopupSize");
      auto& popup = inputs.compositionState.popup;
      if (popup && popup->size != value) popup->size = value;
    };
    a.setPopupShape = [this](PopupShape value) {
      record("setPopupShape");
      auto& popup = inputs.compositionState.popup;
      if (popup && popup->shape != value) popup->shape = value;
    };
    return b;
  }
};

}  // namespace vorna::test
