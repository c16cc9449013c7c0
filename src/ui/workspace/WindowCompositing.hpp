#pragma once

// Whether the desktop composites windows, so that the transparent parts of a translucent
// top-level window show what lies beneath it. Without a compositing manager on X11 the X
// server shows a translucent window's transparent pixels as black; a window that relies on
// translucency (a card with a soft shadow round it) is cut to its opaque shape there.
//
// On X11 a compositing manager owns the selection "_NET_WM_CM_Sn" of the screen n (EWMH);
// the owner is asked each time, as a compositor may start or stop at any time. Other
// platforms (Wayland) always composite. Main thread only.

namespace vorna {

bool isWindowCompositingActive();

}  // namespace vorna
