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
  // A source key (a slot) uses one shared source at a time: the one chosen for it, or a listed
  // one that it was bound to (the other slot's, say). A sharing lasts while any key uses it;
  // when the last one lets it go, the desktop stops showing it as shared and its streams stop
  // as when the desktop ends the sharing.
  //
  // Opens the dialog for `chooserOption`'s kind, unless the choice kept for `sourceKey`
  // restores the source without asking. The key then uses the source chosen, and lets go of
  // the one it used before.
  virtual QCoro::Task<ScreenSourceChoice> choose(CaptureSourceOption chooserOption, std::string sourceKey) = 0;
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
