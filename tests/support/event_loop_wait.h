#pragma once
// Waiting in a test for what the event loop brings about: a form's work
// handed back from its thread, a child process's end.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace kv::test {

// Runs the event loop until done() holds or the time is up; false on time-out.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace kv::test
