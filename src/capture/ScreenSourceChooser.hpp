#pragma once

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>
#include <vector>

#include "document/CaptureSourceOption.hpp"

namespace vorna {

// What the user did in the desktop's own dialog.
struct ScreenSourceChoice {
  enum class Outcome { chosen, cancelled, failed };
  Outcome outcome = Outcome::failed;
  std::optional<CaptureSourceOption> option;  // chosen: the source, as the catalogue lists it
  std::string failure;                        // failed: the text for the user
};

// Why the pickers offer nothing of one kind of screen source on this desktop, said where that
// kind's entry would be.
struct ScreenSourceNote {
  SourceKind kind = SourceKind::windowCapture;
  std::string text;

  friend bool operator==(const ScreenSourceNote&, const ScreenSourceNote&) = default;
};

// Displays and windows that the desktop lets the user pick in a dialog of its own before they
// can be captured (a Wayland session): the pickers show one entry per kind the desktop offers,
// and picking one opens the dialog. Platforms that list their sources themselves have none.
// Main thread only.
class ScreenSourceChooser {
 public:
  virtual ~ScreenSourceChooser() = default;

  // "Choose a Display…" and "Choose a Window…", for the kinds the desktop offers (both until
  // it has said). Options with no display or window identifier.
  virtual std::vector<CaptureSourceOption> chooserOptions() const = 0;
  virtual bool isChooserOption(const CaptureSourceOption& option) const = 0;
  // For a kind the desktop does not share while it shares the other (displays only, on
  // wlroots), the reason its entry is missing; nothing until the desktop has said. Any thread.
  virtual std::vector<ScreenSourceNote> chooserNotes() const = 0;
  // A source key (a slot) uses one shared source at a time: the one chosen for it, or a listed
  // one that it was bound to (the other slot's, say). A sharing lasts while any key uses it;
  // when the last one lets it go, the desktop stops showing it as shared and its streams stop
  // as when the desktop ends the sharing.
  //
  // Opens the dialog for `chooserOption`'s kind: the user is always asked. The key then uses
  // the source chosen, and lets go of the one it used before; the desktop's token for the
  // choice is kept for the key and kind (`restore`). Asked while the desktop's dialog is open
  // for another choice, the earlier dialog is closed (that choice reads cancelled) and this
  // one opens: the desktop never shows two.
  virtual QCoro::Task<ScreenSourceChoice> choose(CaptureSourceOption chooserOption, std::string sourceKey) = 0;
  // Shares again, without the user's asking, the source of `kind` last chosen for `sourceKey`,
  // through the token kept for that key and kind (a project's own source when it opens): the
  // key then uses it, as after a choice, and it is listed. Cancelled at once, asking nothing,
  // where no token is kept. A desktop that no longer knows the token asks in its dialog; a
  // dialog closed then forgets the token, so that it does not ask again.
  virtual QCoro::Task<ScreenSourceChoice> restore(SourceKind kind, std::string sourceKey) = 0;
  // `sourceKey` is bound to `option`, a listed entry (a camera, or a source shared before):
  // the key uses the shared source the entry names, if any, and lets go of the one it used
  // before; a choice for it still in the dialog is dropped when the user answers. Binding the
  // key again to what it uses changes nothing.
  virtual void bind(const CaptureSourceOption& option, const std::string& sourceKey) = 0;
  // The key uses nothing (its slot was cleared or its project closed); a choice for it still
  // in the dialog is dropped when the user answers.
  virtual void release(const std::string& sourceKey) = 0;
};

}  // namespace vorna
