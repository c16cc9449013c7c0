// Compiled into every executable of the sanitizer build (see vorna_options in VornaTargets.cmake):
// a library that the process loads while it runs stays loaded until the process ends.
//
// LeakSanitizer looks for leaks as the process exits, after the static destructors, and those
// unload libraries: Qt's plugins go, and as Qt's Wayland platform goes, EGL unloads Mesa's
// driver. A block that such a library still holds in its own data is then held by nothing the
// leak check can see, so it is reported as a leak, and the frames of its allocation lie in no
// module any more ("<unknown module>"), which no suppression that names the library can match.
// Kept loaded, the library's data is still scanned: what it holds is no leak, what it lost is
// reported under its own name (scripts/lsan.supp names the system libraries we do not own),
// and a leak of our own code, which is linked into the executable and never unloaded, is
// reported as before.
//
// So dlclose does nothing here: the caller gives up its handle, and the library stays. glibc
// already keeps a library loaded for good in many cases (one with unique C++ symbols, one that
// another still uses), so a library cannot count on going either. Its destructors run as the
// process ends, after the leak check, as those of the libraries the process started with do.
// glibc's own modules (character set converters, name services) are closed inside glibc and
// are not affected.

#include <dlfcn.h>

extern "C" int dlclose(void*) noexcept { return 0; }
