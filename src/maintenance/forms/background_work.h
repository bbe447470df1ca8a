#pragma once
// Long work of the backup and restore dialogs off the GUI thread: the work
// runs on the thread pool while the GUI thread goes on with its events (the
// dialog repaints, Cancel can be pressed), and its progress reaches a
// progress bar through queued calls.
#include <QEventLoop>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QtConcurrent/QtConcurrent>
#include <atomic>
#include <functional>
#include <memory>

namespace kv {

// Runs work on the pool and returns its result once it has ended; events
// are processed meanwhile. work must show no dialog.
template <typename Result>
Result RunOffGuiThread(std::function<Result()> work) {
  QFutureWatcher<Result> watcher;
  QEventLoop loop;
  QObject::connect(&watcher, &QFutureWatcher<Result>::finished, &loop, &QEventLoop::quit);
  watcher.setFuture(QtConcurrent::run(std::move(work)));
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
        target.data(), [target, whole] {
          if (target) target->setValue(whole);
        },
        Qt::QueuedConnection);
  };
}

}  // namespace kv
