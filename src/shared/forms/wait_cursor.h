#pragma once
// The hourglass over the whole application for the life of a scope: the
// normal pointer comes back however the work ends, a raised error included.
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace kv {

class WaitCursor {
 public:
  // Nested takes back only this scope's hourglass. Screen shows the
  // hourglass at once and, at the end, gives the window its normal pointer
  // whatever else had set one, as opening or closing a job does.
  enum class Reach { Nested, Screen };

  explicit WaitCursor(Reach reach = Reach::Nested) : reach_(reach) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    if (reach_ == Reach::Screen) QCoreApplication::processEvents();
  }
  ~WaitCursor() {
    if (reach_ == Reach::Nested) {
      QGuiApplication::restoreOverrideCursor();
      return;
    }
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    QCoreApplication::processEvents();
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  Reach reach_;
};

}  // namespace kv
