// workspace.json (and its backup): the full decoder, the save of what it decodes, and the
// listing's summary decoder, which must accept every document the full decoder accepts and
// read the same values from it (else a project that opens is missing from the list, or is
// listed with other values than it opens with).

#include <cstddef>
#include <cstdint>
#include <optional>

#include "DocumentFuzzing.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"
#include "document/WorkspaceSummaryDocument.hpp"

namespace {

std::optional<vorna::WorkspaceAutosaveSnapshot> summaryOrNone(std::string_view text) {
  try {
    return vorna::decodeWorkspaceSummaryDocument(text);
  } catch (const vorna::json::DecodingError&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorna;
  const std::string_view text = fuzz::inputText(data, size);
  std::optional<WorkspaceAutosaveSnapshot> full = fuzz::decodeOrNone<WorkspaceAutosaveSnapshot>(text);
  const std::optional<WorkspaceAutosaveSnapshot> summary = summaryOrNone(text);
  if (!full) return 0;
  fuzz::checkSavesAsOpened(*full);
  if (!summary) fuzz::fail("the listing cannot read a workspace document that opens");
  full->timeline.actions.clear();
  if (!(*summary == *full)) fuzz::fail("the listing reads other values than the full decoder");
  return 0;
}
