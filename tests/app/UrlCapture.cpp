/*
 * Routes a URL scheme to the `open` slot, found by name, until destruction.
 */
#include "UrlCapture.hpp"

#include <QDesktopServices>

namespace vorna::test {

UrlCapture::UrlCapture(QString scheme) : scheme_(std::move(scheme)) {
  QDesktopServices::setUrlHandler(scheme_, this, "open");
}

UrlCapture::~UrlCapture() { QDesktopServices::unsetUrlHandler(scheme_); }

}  // namespace vorna::test
