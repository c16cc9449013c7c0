#pragma once

// How work moves between threads in capture and export. Include this header for the
// primitives; the rules are the contract every owner of a thread follows.
//
// 1. Threads.
//    - The main thread runs the Qt event loop and owns every model object, manager, previewer,
//      recorder and session. Only it starts or stops them, and only it calls back into them.
//    - A device or stream thread per open source (an X11 stream, a camera, a PulseAudio
//      stream), a `std::jthread` member of the object that owns the device, declared last.
//    - A `SerialTaskQueue` per owner that opens, stops and closes devices and files, so that
//      the main thread never waits for a device, the sound server or a file to close.
//    - An encoder thread per file writer, and a render thread per export.
//    No thread is created for a single call, and none is detached.
//
// 2. How work comes back: one way only, the owner's `MainThreadQueue`.
//    - A thread that has a result or a report for the main thread posts a function into its
//      owner's queue (`post`, or a `Handle` taken from it when the thread or callback may
//      outlive the owner). The function runs on the main thread from the event loop, in
//      posting order, and only while the owner exists: what is still waiting when the owner
//      goes is dropped. So the function may use the owner directly.
//    - A `QFuture` that finishes on another thread is awaited by a coroutine (`settled`; QCoro
//      resumes it on the main thread), or handed to the owner's queue (`whenFinished`). Never
//      wait for a future on the main thread, and never attach a continuation that runs on the
//      finishing thread and touches main-thread state.
//    - A multi-step asynchronous operation (start a take, stop it, update the previews, render
//      an export) is a `QCoro::Task` on the main thread. Its rollback is one `catch` that keeps
//      the error; the awaiting steps of the rollback follow the `catch` (a handler cannot
//      `co_await`), and the error is rethrown at the end.
//    - Interfaces between components that cross threads may still hand out `QFuture`s;
//      `startedPromise` makes one, `toFuture` finishes one from a task.
//
// 3. What keeps an owner alive.
//    - An owner's queue never keeps its owner alive; it only stops delivering when the owner
//      goes.
//    - A task runs on after its caller drops it (QCoro starts it at once and frees it when it
//      ends), so it may outlive its owner. A task that uses its owner across a suspension holds
//      the owner's state through
//      a `std::weak_ptr` and checks it after every `co_await`; when the owner has gone, the task
//      undoes what it started and fails with `AbandonedOperationError`. It holds strongly only
//      what it started itself (a recorder, a previewer), so that it can finish or stop it.
//    - A callback that a worker thread may call after its owner went holds a `Handle` or a
//      `std::weak_ptr`, never a raw pointer to the owner and never a strong reference that
//      would release the owner on the worker thread.
//    - No alive flags (`shared_ptr<bool>`) and no private context objects: those are the
//      owner's queue.
//
// 4. Which queue between a producer thread and a consumer.
//    - Live pictures for the screen: `LatestFrameMailbox` (one slot, the newest replaces a
//      waiting one; the preview never falls behind).
//    - Frames to an encoder while recording: `BoundedQueue` of fixed depth, drop-newest and
//      counted (the capture never waits for the encoder), with `FrameBufferPool` for pixels.
//    - Frames between export stages: `ExportStageQueue` (fixed depth, the producer waits:
//      every frame is needed, in order), and `ExportFrameReorder` where several drawers
//      finish frames out of order (a fixed window, a drawer too far ahead waits).
//    - Device work (open, stop, close, wait for a file): `SerialTaskQueue` (unbounded, in
//      order, every task runs, also on destruction).
//    Every queue of frames has a fixed depth, a stated drop rule and a count of its drops.

#include "concurrency/MainThreadQueue.hpp"
#include "concurrency/Promises.hpp"
#include "concurrency/SerialTaskQueue.hpp"
