#pragma once
// Long work of a form off the GUI thread: the work runs on the thread pool
// while the GUI thread goes on with its events (the form repaints, Cancel or
// Abort can be pressed), and its progress reaches a progress bar through
// queued calls.
//
// What the work raises is caught on its own thread and comes back as a
// value, with its own message: an exception let through QtConcurrent would
// reach the GUI thread wrapped, saying only "std::exception", and would skip
// the form's own ending (busy state, running flag).
#include <QEventLoop>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QtConcurrent/QtConcurrent>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shared/exception_message.h"

namespace kv {

// What work off the GUI thread ended with: its result, or the message of
// what it raised.
template <typename Result>
struct TBackgroundOutcome {
  std::optional<Result> Value;
  std::string Error;
  bool Failed() const { return !Value.has_value(); }
};

// Runs work on the pool and returns its outcome once it has ended; events
// are processed meanwhile. work must show no dialog.
template <typename Result>
TBackgroundOutcome<Result> RunOffGuiThread(std::function<Result()> work) {
  using Outcome = TBackgroundOutcome<Result>;
  QFutureWatcher<Outcome> watcher;
  QEventLoop loop;
  QObject::connect(&watcher, &QFutureWatcher<Outcome>::finished, &loop, &QEventLoop::quit);
  watcher.setFuture(QtConcurrent::run([work = std::move(work)] {
    Outcome outcome;
    try {
      outcome.Value.emplace(work());
    } catch (...) {
      outcome.Error = ExceptionMessage(std::current_exception());
    }
    return outcome;
  }));
  if (!watcher.isFinished()) loop.exec();
  watcher.waitForFinished();
  return watcher.result();
}

// A progress callback for any thread that sets the bar to the whole percent,
// only when it changed.
inline std::function<void(double)> ProgressToBar(QProgressBar* bar) {
  QPointer<QProgressBar> target(bar);
  auto last = std::make_shared<std::atomic<int>>(-1);
  return [target, last](double percent) {
    const int whole = static_cast<int>(percent + 0.5);
    if (last->exchange(whole) == whole || !target) return;
    QMetaObject::invokeMethod(
        target.data(),
        [target, whole] {
          if (target) target->setValue(whole);
        },
        Qt::QueuedConnection);
  };
}

}  // namespace kv
