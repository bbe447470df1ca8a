/*
 * A 10 ms timer compares the active modal widget with the front of a queue, and a match takes that
 * step off and posts its action to the event loop. Steps are queued before the call that opens the
 * first dialog, since that call may block in the dialog's own loop, where the timer still fires.
 * Finish then pumps events until the queue has drained or a step has failed.
 */
#include "dialog_steps.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <cstdio>
#include <exception>

namespace kv::guide {

DialogSteps::DialogSteps() {
  waiting_.start();
  timer_.setInterval(10);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
  timer_.start();
}

DialogSteps& DialogSteps::Then(const char* objectName, Act act, Match ready) {
  const QString name = QString::fromLatin1(objectName);
  steps_.push_back({name,
                    [name, ready](QWidget* w) { return w->objectName() == name && (!ready || ready(w)); },
                    std::move(act)});
  return *this;
}

DialogSteps& DialogSteps::ThenDialog(Match match, Act act) {
  steps_.push_back({QStringLiteral("(a dialog)"), std::move(match), std::move(act)});
  return *this;
}

bool DialogSteps::Finish() {
  // The queue is already empty while the last action is still posted, so acting_ is tested too.
  WaitUntil([this] { return failed_ || (steps_.empty() && !acting_); }, kStepTimeoutMs * 2);
  return !failed_ && steps_.empty();
}

void DialogSteps::Poll() {
  // Restarting while idle makes the time-out count only the time spent waiting for a dialog.
  if (acting_ || steps_.empty()) {
    waiting_.restart();
    return;
  }
  QWidget* modal = QApplication::activeModalWidget();
  if (waiting_.elapsed() > kStepTimeoutMs) {
    std::fprintf(stderr, "kv_guide_pictures: %s did not appear; %s is up\n", qPrintable(steps_.front().name),
                 modal ? qPrintable(modal->objectName()) : "no dialog");
    steps_.clear();
    failed_ = true;
    if (modal) QTimer::singleShot(0, modal, [modal] { modal->close(); });
    return;
  }
  if (!modal || !modal->isVisible() || !steps_.front().match(modal)) return;
  Step step = std::move(steps_.front());
  steps_.pop_front();
  waiting_.restart();
  acting_ = true;
  QPointer<QWidget> target(modal);
  QTimer::singleShot(0, [this, step, target] {
    // Cleared before the action runs: the action may block in another modal dialog, and Poll must
    // be free to answer that one.
    acting_ = false;
    if (!target) return;
    // Exceptions must not travel through Qt's event loop, so a failure is kept in failed_ for the
    // caller.
    try {
      step.act(target);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "kv_guide_pictures: at %s: %s\n", qPrintable(step.name), e.what());
      steps_.clear();
      failed_ = true;
      if (target && target->isVisible()) target->close();
    }
  });
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace kv::guide
