/*
 * Turns a popup layout into a JSON object and back under the same five keys; both directions treat
 * each key as required, so a key renamed or added in one must change in the other too.
 */
#include "document/PopupState.hpp"

namespace vorna::json {

Json Coder<PopupState>::encode(const PopupState& v) {
  return ObjectWriter()
      .required("primarySource", v.primarySource)
      .required("popupSource", v.popupSource)
      .required("position", v.position)
      .required("size", v.size)
      .required("shape", v.shape)
      .take();
}

PopupState Coder<PopupState>::decode(JsonValue j) {
  const ObjectReader r(j, "PopupState");
  PopupState v;
  v.primarySource = r.required<SourceID>("primarySource");
  v.popupSource = r.required<SourceID>("popupSource");
  v.position = r.required<PopupPosition>("position");
  v.size = r.required<PopupSize>("size");
  v.shape = r.required<PopupShape>("shape");
  return v;
}

}  // namespace vorna::json
