#pragma once
// A call queued from a worker thread to the thread of a context object (the
// GUI thread), run there by its event loop. Qt hands the call over under
// locks of its own, which ThreadSanitizer cannot see (Qt is not built with
// it), so the hand-over is told to it here: the call sees what the worker
// wrote before queuing it, while what the worker writes after queuing still
// races with the call and is reported.
#include <QMetaObject>
#include <QObject>
#include <memory>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

namespace kv {

namespace queued_call_detail {

// Whichever thread ends the call's life (the context's, after the call or
// when the context goes first) takes the hand-over before freeing it.
struct AcquireThenDelete {
  template <typename Call>
  void operator()(Call* call) const {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(call);
#endif
    delete call;
  }
};

}  // namespace queued_call_detail

template <typename Call>
void QueueCall(QObject* context, Call call) {
  std::unique_ptr<Call, queued_call_detail::AcquireThenDelete> box(new Call(std::move(call)));
#if defined(__SANITIZE_THREAD__)
  __tsan_release(box.get());
  // What Qt does to queue it (its event, the slot object and their
  // reference counts) it synchronises itself, out of sight.
  __tsan_ignore_thread_begin();
#endif
  QMetaObject::invokeMethod(
      context,
      [box = std::move(box)]() mutable {
#if defined(__SANITIZE_THREAD__)
        __tsan_acquire(box.get());
#endif
        (*box)();
        box.reset();
      },
      Qt::QueuedConnection);
#if defined(__SANITIZE_THREAD__)
  __tsan_ignore_thread_end();
#endif
}

}  // namespace kv
