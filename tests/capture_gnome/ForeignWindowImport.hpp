#pragma once

#include <wayland-client.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <cstring>

#include "xdg-foreign-unstable-v1-client-protocol.h"

namespace vorna::test {

// Another client of the session's compositor, as the desktop portal is: it imports a window
// exported under `handle` and tells whether the compositor still knows the handle (it ends an
// import of a handle that was never, or is no longer, exported).
class ForeignWindowImport {
 public:
  explicit ForeignWindowImport(const QString& handle) {
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) return;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    wl_display_roundtrip(display_);
    if (importer_ == nullptr) return;
    const QByteArray name = handle.toUtf8();
    imported_ = zxdg_importer_v1_import(importer_, name.constData());
    zxdg_imported_v1_add_listener(imported_, &kImportedListener, this);
    wl_display_roundtrip(display_);
  }
  ~ForeignWindowImport() {
    if (imported_ != nullptr) zxdg_imported_v1_destroy(imported_);
    if (importer_ != nullptr) zxdg_importer_v1_destroy(importer_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (display_ != nullptr) wl_display_disconnect(display_);
  }
  ForeignWindowImport(const ForeignWindowImport&) = delete;
  ForeignWindowImport& operator=(const ForeignWindowImport&) = delete;

  bool imported() const { return imported_ != nullptr; }
  // Whether the compositor ended the import, after up to `waitMs` of asking it.
  bool ended(int waitMs = 0) {
    QElapsedTimer clock;
    clock.start();
    do {
      if (ended_ || wl_display_roundtrip(display_) < 0) return ended_;
    } while (!ended_ && clock.elapsed() < waitMs);
    return ended_;
  }

 private:
  static void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, zxdg_importer_v1_interface.name) != 0) return;
    static_cast<ForeignWindowImport*>(data)->importer_ =
        static_cast<zxdg_importer_v1*>(wl_registry_bind(registry, name, &zxdg_importer_v1_interface, 1));
  }
  static void onGlobalRemoved(void*, wl_registry*, std::uint32_t) {}
  static void onDestroyed(void* data, zxdg_imported_v1*) { static_cast<ForeignWindowImport*>(data)->ended_ = true; }
  static constexpr wl_registry_listener kRegistryListener{onGlobal, onGlobalRemoved};
  static constexpr zxdg_imported_v1_listener kImportedListener{onDestroyed};

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  zxdg_importer_v1* importer_ = nullptr;
  zxdg_imported_v1* imported_ = nullptr;
  bool ended_ = false;
};

}  // namespace vorna::test
