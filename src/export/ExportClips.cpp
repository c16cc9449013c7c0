/*
 * Turns timeline segments into clips that name a media file, a place on the timeline and a start
 * within the media. `exportAssetURLs` first maps asset ids to paths; the clip makers then find
 * each segment's asset by media key and look its id up in that map, so the map should be built
 * from the same assets. Video and audio share the lookup and the span calculation, and a segment
 * that fails either yields no clip.
 */
#include "export/ExportClips.hpp"

#include <algorithm>
#include <system_error>

namespace vorna {

namespace {

// `emplace` keeps an existing entry, so if two assets share an id, the path of the earlier one
// stays.
template <class Asset>
ExportAssetURLs resolveAll(const ProjectPackagePaths& package, const std::vector<Asset>& assets) {
  ExportAssetURLs urls;
  for (const Asset& asset : assets)
    if (auto path = package.resolve(asset.relativePath)) urls.emplace(asset.id, std::move(*path));
  return urls;
}

// The file of the first asset recorded under the segment's media key, and the span the
// segment covers; none when either is missing.
template <class Asset>
std::optional<std::pair<const Asset*, std::filesystem::path>> mediaOf(const RecordingSegment& segment,
                                                                      const std::vector<Asset>& assets,
                                                                      const ExportAssetURLs& urls) {
  // An asset without a `segmentID` can never match. The search ends at the first match, so a later
  // asset under the same key does not stand in when the first one's file is missing.
  const Uuid& key = segment.mediaSegmentID();
  const auto asset =
      std::find_if(assets.begin(), assets.end(), [&](const Asset& a) { return a.segmentID && *a.segmentID == key; });
  if (asset == assets.end()) return std::nullopt;
  const auto url = urls.find(asset->id);
  if (url == urls.end()) return std::nullopt;
  // With an error code the existence test does not throw; a path that cannot be examined counts as
  // missing.
  std::error_code error;
  if (!std::filesystem::exists(url->second, error)) return std::nullopt;
  // The pointer refers into `assets` and is valid only while that vector is alive and unchanged;
  // the path is a copy.
  return std::make_pair(&*asset, url->second);
}

// A segment from 4 to 3 gives 0 instead of -1, and a NaN difference gives 0 too, because
// `std::max` keeps its first argument when the comparison is false. The clip makers then reject
// it.
double spanOf(const RecordingSegment& segment, double timelineDuration) {
  return std::max(0.0, segment.effectiveEnd(timelineDuration) - segment.startTime);
}

}  // namespace

ExportAssetURLs exportAssetURLs(const ProjectPackagePaths& package, const std::vector<RawRecordingAsset>& assets) {
  return resolveAll(package, assets);
}

ExportAssetURLs exportAssetURLs(const ProjectPackagePaths& package, const std::vector<AudioRecordingAsset>& assets) {
  return resolveAll(package, assets);
}

// The source of an asset is not checked here, so `slotAssets` must already be limited to one slot.
// The duration comes from the segment alone; the length of the media file is not consulted.
std::optional<ExportSourceClip> makeSourceClip(const RecordingSegment& segment,
                                               const std::vector<RawRecordingAsset>& slotAssets,
                                               const ExportAssetURLs& urls, double timelineDuration) {
  const auto media = mediaOf(segment, slotAssets, urls);
  if (!media) return std::nullopt;
  const double duration = spanOf(segment, timelineDuration);
  if (!(duration > 0)) return std::nullopt;
  return ExportSourceClip{media->second, segment.startTime, duration, segment.mediaStartTime,
                          media->first->sourceAspectRatio};
}

std::vector<ExportSourceClip> makeSourceClips(SourceID source, const TimelineProject& timeline,
                                              const std::vector<RawRecordingAsset>& rawAssets,
                                              const ExportAssetURLs& urls) {
  // Filtering comes before the lookup because assets of different sources may carry the same media
  // key, and the first match in the full list could then belong to another slot.
  std::vector<RawRecordingAsset> slotAssets;
  std::copy_if(rawAssets.begin(), rawAssets.end(), std::back_inserter(slotAssets),
               [&](const RawRecordingAsset& asset) { return asset.sourceID == source; });
  std::vector<ExportSourceClip> clips;
  for (const RecordingSegment& segment : timeline.segments)
    if (auto clip = makeSourceClip(segment, slotAssets, urls, timeline.duration)) clips.push_back(std::move(*clip));
  return clips;
}

// Works as for video, but without an aspect ratio and with no slot to filter by: the whole asset
// list is searched.
std::optional<ExportAudioClip> makeAudioClip(const RecordingSegment& segment,
                                             const std::vector<AudioRecordingAsset>& audioAssets,
                                             const ExportAssetURLs& urls, double timelineDuration) {
  const auto media = mediaOf(segment, audioAssets, urls);
  if (!media) return std::nullopt;
  const double duration = spanOf(segment, timelineDuration);
  if (!(duration > 0)) return std::nullopt;
  return ExportAudioClip{media->second, segment.startTime, duration, segment.mediaStartTime};
}

std::vector<ExportAudioClip> makeAudioClips(const TimelineProject& timeline,
                                            const std::vector<AudioRecordingAsset>& audioAssets,
                                            const ExportAssetURLs& urls, bool isAudioMuted) {
  std::vector<ExportAudioClip> clips;
  // Returning before the loop also spares the file existence tests.
  if (isAudioMuted) return clips;
  for (const RecordingSegment& segment : timeline.segments)
    if (auto clip = makeAudioClip(segment, audioAssets, urls, timeline.duration)) clips.push_back(std::move(*clip));
  return clips;
}

}  // namespace vorna
