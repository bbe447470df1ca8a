#pragma once
// The hourglass over the whole application for the life of a scope: the
// normal pointer comes back however the work ends, a raised error included.
#include <QCursor>
#include <QGuiApplication>

namespace kv {

class WaitCursor {
 public:
  WaitCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace kv
