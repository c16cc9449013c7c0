// assets.json: the raw assets' array decoder and the save of what it decodes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "DocumentFuzzing.hpp"
#include "document/RawRecordingAsset.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorna::fuzz::checkDocument<std::vector<vorna::RawRecordingAsset>>(vorna::fuzz::inputText(data, size));
  return 0;
}
