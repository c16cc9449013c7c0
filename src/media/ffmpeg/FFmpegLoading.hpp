#pragma once

// FFmpeg's libraries, and the hundred or so libraries they bring with them, are loaded the
// first time the program calls one of their functions, not when it starts: loading them
// takes longer than everything else up to the first window on screen. Each function the
// program calls (FFmpegFunctions.inc) has an entry of its own that jumps into FFmpeg; until
// the libraries are loaded, the first call through any entry loads them, binds every entry
// and goes on into the function called. Where entries of this kind cannot be built (another
// processor than x86-64), the program links FFmpeg as usual and the libraries are loaded
// with it.
//
// A library or function that cannot be found ends the program with a message on standard
// error, as the system's loader does when a linked library is missing.

namespace vorna::ff {

// Loads the libraries and binds every entry now, so that the first call made later does not
// wait for them (a worker thread calls it once the first window is on screen). Returns at
// once when they are loaded; waits while another thread is loading them.
void loadLibraries();

// Whether the libraries are loaded and the entries bound.
bool librariesLoaded();

}  // namespace vorna::ff
