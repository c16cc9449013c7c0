/*
 * Names the workspace states and pairs each with the string it is coded as, in a table that the
 * shared enum coding reads.
 */
#pragma once

#include <array>
#include <string_view>

#include "document/JsonEnum.hpp"

namespace vorna {

// The state of the recording workspace; persisted in the workspace snapshot and the
// recovery record.
enum class RecordingState { idle, countdown, recording, paused, playback, exporting, recovery };

template <>
struct EnumTraits<RecordingState> {
  static constexpr std::string_view name = "RecordingState";
  // The array's length is deduced from its rows, not from the enum, so a new state needs its own
  // row. Changing a string stops it matching records already saved.
  static constexpr std::array cases{
      EnumCase<RecordingState>{RecordingState::idle, "idle"},
      EnumCase<RecordingState>{RecordingState::countdown, "countdown"},
      EnumCase<RecordingState>{RecordingState::recording, "recording"},
      EnumCase<RecordingState>{RecordingState::paused, "paused"},
      EnumCase<RecordingState>{RecordingState::playback, "playback"},
      EnumCase<RecordingState>{RecordingState::exporting, "exporting"},
      EnumCase<RecordingState>{RecordingState::recovery, "recovery"},
  };
};

}  // namespace vorna
