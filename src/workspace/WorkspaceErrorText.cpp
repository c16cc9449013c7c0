/*
 * Turns a caught failure into display text by rethrowing it and letting the first matching handler
 * pick the wording. An empty string stands for "no text" throughout, so the fallback wording is
 * applied in a single place, after the handlers.
 */
#include "workspace/WorkspaceErrorText.hpp"

#include <system_error>

#include "capture/CapturePermissionError.hpp"
#include "capture/CapturePreviewError.hpp"
#include "capture/CaptureRecordingError.hpp"
#include "export/ExportRendererError.hpp"

namespace vorna {

namespace {

std::string describe(std::exception_ptr failure) {
  if (!failure) return {};
  try {
    std::rethrow_exception(failure);
  } catch (const CaptureRecordingError& error) {
    return error.errorDescription();
  } catch (const CapturePermissionError& error) {
    return std::string(error.errorDescription());
  } catch (const CapturePreviewError& error) {
    return error.errorDescription();
  } catch (const ExportRendererError& error) {
    return std::string(error.errorDescription());
  } catch (const std::system_error& error) {
    return error.code().message();
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return {};
  }
}

}  // namespace

std::string workspaceErrorText(std::exception_ptr failure) {
  std::string text = describe(std::move(failure));
  return text.empty() ? kUnknownErrorText : text;
}

}  // namespace vorna
