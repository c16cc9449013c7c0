#include "document/WorkspaceSwitchSalvage.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "document/Json.hpp"

namespace vorna {

namespace {

// Keeps the booleans of the top-level members it is after; everything else is passed over.
// The parse stops at the text's first error, once all four are found, or where the text nests
// deeper than any document of ours: passing over 25 million nested arrays took minutes.
class SwitchReader final : public nlohmann::json::json_sax_t {
 public:
  WorkspaceSwitches found;

  bool null() override { return value(); }
  bool boolean(bool v) override {
    if (depth_ == 1) {
      if (key_ == "isSafeZonesVisible") found.isSafeZonesVisible = v;
      if (key_ == "isTransitionPreviewVisible") found.isTransitionPreviewVisible = v;
      if (key_ == "isRecordCountdownEnabled") found.isRecordCountdownEnabled = v;
      if (key_ == "isAudioMuted") found.isAudioMuted = v;
      // Nothing more to find: the parse stops here.
      if (found.isSafeZonesVisible && found.isTransitionPreviewVisible && found.isRecordCountdownEnabled &&
          found.isAudioMuted)
        return false;
    }
    return value();
  }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return enter(); }
  bool key(string_t& name) override {
    if (depth_ == 1) key_ = name;
    return true;
  }
  bool end_object() override {
    --depth_;
    return value();
  }
  bool start_array(std::size_t) override { return enter(); }
  bool end_array() override {
    --depth_;
    return value();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override { return false; }

 private:
  bool enter() { return ++depth_ <= static_cast<int>(json::kMaximumDocumentDepth); }
  // A value has ended; at the top level its key is spent.
  bool value() {
    if (depth_ == 1) key_.clear();
    return true;
  }

  int depth_ = 0;
  std::string key_;
};

}  // namespace

WorkspaceSwitches salvageWorkspaceSwitches(std::string_view text) {
  SwitchReader reader;
  try {
    nlohmann::json::sax_parse(text, &reader, nlohmann::json::input_format_t::json, false);
  } catch (...) {
    // Whatever was read before the parse gave up counts.
  }
  return reader.found;
}

void applySalvagedSwitches(WorkspaceAutosaveSnapshot& snapshot, const std::vector<WorkspaceSwitches>& salvaged) {
  const auto apply = [&](bool& value, std::optional<bool> WorkspaceSwitches::*member) {
    for (const WorkspaceSwitches& switches : salvaged) {
      if (const std::optional<bool>& found = switches.*member) {
        value = *found;
        return;
      }
    }
  };
  apply(snapshot.isSafeZonesVisible, &WorkspaceSwitches::isSafeZonesVisible);
  apply(snapshot.isTransitionPreviewVisible, &WorkspaceSwitches::isTransitionPreviewVisible);
  apply(snapshot.isRecordCountdownEnabled, &WorkspaceSwitches::isRecordCountdownEnabled);
  apply(snapshot.isAudioMuted, &WorkspaceSwitches::isAudioMuted);
}

}  // namespace vorna
