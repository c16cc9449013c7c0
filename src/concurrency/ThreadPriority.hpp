#pragma once

// Threads that keep pace with a clock (a device delivering frames, a sound server asking for
// sound) ask the system to run them ahead of ordinary work, so that a busy machine delays
// them less. A lower nice value is asked for where the process may: all the way with
// CAP_SYS_NICE, else within RLIMIT_NICE (most desktop sessions allow none). Where it may not,
// the thread stays as it is, silently: nothing else changes.
//
// On Linux the nice value belongs to each thread, and a thread inherits its creator's: threads
// a library starts from a raised thread (an encoder's own workers) run raised too.

namespace vorna {

// What a thread does, lowest nice value first.
enum class ThreadPriority {
  sound,     // carries sound to or from the sound server: a late run is heard as a gap
  capture,   // takes frames from a display or camera on its clock: a late tick is a frame lost
  encoding,  // encodes captured frames: a late one fills the queue, and frames are refused
};

// The nice value asked for each kind of thread (ordinary work runs at 0).
int niceValueFor(ThreadPriority priority);

// Asks for the calling thread's nice value of `priority`, or the lowest this process may set
// above it; leaves the thread as it is when even that would not lower its nice value.
void raiseThreadPriority(ThreadPriority priority);

// Names the calling thread (at most 15 characters are kept), as `top -H` and debuggers show
// it. Threads it creates start with the same name.
void nameCurrentThread(const char* name);

}  // namespace vorna
