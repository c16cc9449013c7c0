#include "capture/PrivacySettingsPanes.hpp"

namespace vorna {

void PrivacySettingsPanes::open(PrivacyPane pane) {
  last_ = pane;
  ++counts_[static_cast<std::size_t>(pane)];
}

}  // namespace vorna
