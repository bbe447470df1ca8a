#pragma once
// Long work of a form off the GUI thread: the work runs on a thread of its own
// while the GUI thread goes on with its events (the form repaints, Cancel or
// Abort can be pressed), and its progress reaches a progress bar through
// queued calls.
//
// What the work raises is caught on its own thread and comes back as a
// value, with its own message, so that the form's own ending (busy state,
// running flag) is never skipped.
#include <QEventLoop>
#include <QPointer>
#include <QProgressBar>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "shared/exception_message.h"
#include "shared/forms/queued_call.h"

namespace kv {

// What work off the GUI thread ended with: its result, or the message of
// what it raised.
template <typename Result>
struct TBackgroundOutcome {
  std::optional<Result> Value;
  std::string Error;
  bool Failed() const { return !Value.has_value(); }
};

// Runs work on a thread of its own and returns its outcome once it has
// ended; events are processed meanwhile. work must show no dialog. A plain
// thread rather than Qt's pool: its start and join are what a thread
// checker sees, so the hand-over of the work and of its outcome is checked
// too, where the pool's hand-over happens inside Qt, out of its sight.
template <typename Result>
TBackgroundOutcome<Result> RunOffGuiThread(std::function<Result()> work) {
  TBackgroundOutcome<Result> outcome;
  QEventLoop loop;
  std::thread worker([&outcome, &loop, work = std::move(work)] {
    try {
      outcome.Value.emplace(work());
    } catch (...) {
      outcome.Error = ExceptionMessage(std::current_exception());
    }
    // Queued, so it reaches the loop whether or not it has started yet.
    QueueCall(&loop, [&loop] { loop.quit(); });
  });
  loop.exec();
  worker.join();
  return outcome;
}

// A progress callback for any thread that sets the bar to the whole percent,
// only when it changed.
inline std::function<void(double)> ProgressToBar(QProgressBar* bar) {
  QPointer<QProgressBar> target(bar);
  auto last = std::make_shared<std::atomic<int>>(-1);
  return [target, last](double percent) {
    const int whole = static_cast<int>(percent + 0.5);
    if (last->exchange(whole) == whole || !target) return;
    QueueCall(target.data(), [target, whole] {
      if (target) target->setValue(whole);
    });
  };
}

}  // namespace kv
