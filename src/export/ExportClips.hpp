#pragma once

// The clip lists an export works from: the video pieces of each source slot and the
// microphone pieces, made from the timeline's segments and the recorded assets. Pure apart
// from one existence test per candidate file; called by the export before it renders.

#include <filesystem>
#include <optional>
#include <unordered_map>
#include <vector>

#include "document/AudioRecordingAsset.hpp"
#include "document/ProjectPackagePaths.hpp"
#include "document/RawRecordingAsset.hpp"
#include "document/RecordingSegment.hpp"
#include "document/SourceID.hpp"
#include "document/TimelineProject.hpp"
#include "document/Uuid.hpp"
#include "export/ExportSourceClip.hpp"

namespace vorna {

// The file of each asset, by asset id.
using ExportAssetURLs = std::unordered_map<Uuid, std::filesystem::path>;

// The files of the assets inside the package: each `relativePath` goes through
// `ProjectPackagePaths::resolve`; an asset whose path is refused (it would leave the package,
// or is malformed) gets no entry and counts as missing. Existence is not checked here.
ExportAssetURLs exportAssetURLs(const ProjectPackagePaths& package, const std::vector<RawRecordingAsset>& assets);
ExportAssetURLs exportAssetURLs(const ProjectPackagePaths& package, const std::vector<AudioRecordingAsset>& assets);

// The clip of `segment` from the first of `slotAssets` (list order) recorded under the
// segment's media key (`mediaSegmentID`): none when no asset carries the key, that first
// asset has no entry in `urls` or no file there, or the segment spans no time (its end is
// `timelineDuration` while it is open).
std::optional<ExportSourceClip> makeSourceClip(const RecordingSegment& segment,
                                               const std::vector<RawRecordingAsset>& slotAssets,
                                               const ExportAssetURLs& urls, double timelineDuration);

// The clips of slot `source` in the order of the timeline's segments; segments without a clip
// are left out.
std::vector<ExportSourceClip> makeSourceClips(SourceID source, const TimelineProject& timeline,
                                              const std::vector<RawRecordingAsset>& rawAssets,
                                              const ExportAssetURLs& urls);

// As `makeSourceClip`, over the microphone assets.
std::optional<ExportAudioClip> makeAudioClip(const RecordingSegment& segment,
                                             const std::vector<AudioRecordingAsset>& audioAssets,
                                             const ExportAssetURLs& urls, double timelineDuration);

// The microphone clips in the order of the timeline's segments; none when the audio is muted.
std::vector<ExportAudioClip> makeAudioClips(const TimelineProject& timeline,
                                            const std::vector<AudioRecordingAsset>& audioAssets,
                                            const ExportAssetURLs& urls, bool isAudioMuted);

}  // namespace vorna
