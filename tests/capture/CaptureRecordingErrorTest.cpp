/*
 * Pins down the value behaviour of CaptureRecordingError: the text it reports, the payload it
 * carries and how two errors compare. The tests build errors through the static factories and read
 * them back through the accessors, with no recorder or project involved. The expected strings are
 * exact, so rewording a description means changing them here too.
 */
#include <gtest/gtest.h>

#include "capture/CaptureRecordingError.hpp"

namespace vorna {
namespace {

// Overrides just the kind and the name of a slot 1 placeholder, since the unavailable message is
// built from the name: "Studio Display" gives "Studio Display is unavailable."
SourceDefinition namedSource(const std::string& name) {
  SourceDefinition source = SourceDefinition::placeholder(SourceID::source1);
  source.kind = SourceKind::displayCapture;
  source.displayName = name;
  return source;
}

TEST(CaptureRecordingError, EveryCaseHasItsFixedDescription) {
  const std::pair<CaptureRecordingError, std::string> cases[] = {
      {CaptureRecordingError::missingSourceKind(SourceID::source1), "Source 1 has no selected input."},
      {CaptureRecordingError::missingSourceKind(SourceID::source2), "Source 2 has no selected input."},
      {CaptureRecordingError::sourceUnavailable(namedSource("Studio Display")), "Studio Display is unavailable."},
      {CaptureRecordingError::missingProjectStore(), "Project storage is unavailable."},
      {CaptureRecordingError::streamRecordingOutputRejected(), "Screen recording output could not be attached."},
      {CaptureRecordingError::cameraInputRejected(), "Camera input could not be attached."},
      {CaptureRecordingError::cameraOutputRejected(), "Camera recording output could not be attached."},
      {CaptureRecordingError::audioInputRejected(), "Audio input could not be attached."},
      {CaptureRecordingError::audioOutputRejected(), "Audio recording output could not be attached."},
  };
  for (const auto& [error, text] : cases) {
    EXPECT_EQ(error.errorDescription(), text);
    // what() must carry the same text, because a handler for std::exception sees nothing else.
    // EXPECT_STREQ compares characters; EXPECT_EQ on two C strings would compare pointers.
    EXPECT_STREQ(error.what(), text.c_str());
  }
}

TEST(CaptureRecordingError, AnOutputFailureWithTheSystemsReasonSaysIt) {
  const CaptureRecordingError cases[] = {
      CaptureRecordingError::streamRecordingOutputRejected("No space left on device"),
      CaptureRecordingError::cameraOutputRejected("No space left on device"),
      CaptureRecordingError::audioOutputRejected("No space left on device"),
  };
  for (const CaptureRecordingError& error : cases) {
    // A given reason replaces the fixed sentence entirely; it is not appended to it.
    EXPECT_EQ(error.errorDescription(), "No space left on device");
    EXPECT_EQ(error.cause(), "No space left on device");
  }
  // Equality ignores the reason: cases[0] holds "No space left on device" and the right side none,
  // yet they match. Compare cause() as well where the reason matters.
  EXPECT_EQ(cases[0], CaptureRecordingError::streamRecordingOutputRejected()) << "the same case";
}

TEST(CaptureRecordingError, CarriesItsPayload) {
  const auto missing = CaptureRecordingError::missingSourceKind(SourceID::source2);
  EXPECT_EQ(missing.code(), CaptureRecordingError::Code::missingSourceKind);
  EXPECT_EQ(missing.slot(), SourceID::source2);

  const SourceDefinition source = namedSource("Studio Display");
  const auto unavailable = CaptureRecordingError::sourceUnavailable(source);
  EXPECT_EQ(unavailable.source(), source);
  // The payload does count in equality: same case, different source, so unequal.
  EXPECT_NE(unavailable, CaptureRecordingError::sourceUnavailable(namedSource("Other")));

  // An empty name still ends in the fixed words.
  EXPECT_EQ(CaptureRecordingError::sourceUnavailable(namedSource("")).errorDescription(), " is unavailable.");
}

TEST(CaptureRecordingError, IsThrownAndCaughtAsAStandardException) {
  try {
    throw CaptureRecordingError::missingProjectStore();
  } catch (const std::exception& e) {
    // Caught by reference to the base, so the error is not sliced and the virtual what() still
    // gives its own text.
    EXPECT_STREQ(e.what(), "Project storage is unavailable.");
  }
}

}  // namespace
}  // namespace vorna
