/*
 * Each setter hands its field of `state_`, the new value and a lambda emitting that field's signal
 * to a shared helper, so the change test sits in one place. The setters are independent: none
 * adjusts another field, checks an id against the timeline or calls the workspace, so saving and
 * keeping the selections consistent fall to the operations that call them.
 */
#include "workspace/WorkspaceEditing.hpp"

#include "workspace/PropertyNotification.hpp"

// The editing owner's set-up and the setters of its state; its operations are in the files
// its header names.

namespace vorna {

WorkspaceEditing::WorkspaceEditing(EditingWorkspace& workspace) : workspace_(workspace) {}

WorkspaceEditing::~WorkspaceEditing() = default;

void WorkspaceEditing::setSelectedActionID(std::optional<Uuid> value) {
  storeIfChanged(state_.selectedActionID, std::move(value), [this] { emit selectedActionIDChanged(); });
}
void WorkspaceEditing::setSelectedActionBlockID(std::optional<std::string> value) {
  storeIfChanged(state_.selectedActionBlockID, std::move(value), [this] { emit selectedActionBlockIDChanged(); });
}
void WorkspaceEditing::setSelectedShapeID(std::optional<Uuid> value) {
  storeIfChanged(state_.selectedShapeID, std::move(value), [this] { emit selectedShapeIDChanged(); });
}
// Leaves `selectedSegmentIDs` as it is; `setSegmentSelection` or the reconciliation brings the
// primary and the set together.
void WorkspaceEditing::setSelectedSegmentID(std::optional<Uuid> value) {
  storeIfChanged(state_.selectedSegmentID, std::move(value), [this] { emit selectedSegmentIDChanged(); });
}
void WorkspaceEditing::setSelectedSegmentIDs(UuidSet value) {
  storeIfChanged(state_.selectedSegmentIDs, std::move(value), [this] { emit selectedSegmentIDsChanged(); });
}
// The finite check matters because NaN differs even from itself, so a plain comparison would see a
// change on every call. The points are not ordered here: In at 4.0 and Out at 2.5 are kept so, and
// `editRange` yields 2.5 to 4.0.
void WorkspaceEditing::setEditRangeStart(std::optional<double> value) {
  storeFiniteIfChanged(state_.editRangeStart, value, [this] { emit editRangeStartChanged(); });
}
void WorkspaceEditing::setEditRangeEnd(std::optional<double> value) {
  storeFiniteIfChanged(state_.editRangeEnd, value, [this] { emit editRangeEndChanged(); });
}
void WorkspaceEditing::setRangeEditDestinationOverlay(std::optional<RangeEditDestinationOverlay> value) {
  storeIfChanged(state_.rangeEditDestinationOverlay, std::move(value),
                 [this] { emit rangeEditDestinationOverlayChanged(); });
}

}  // namespace vorna
