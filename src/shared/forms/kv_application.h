#pragma once
// The application object of every program: an exception that escapes an
// event handler becomes an error dialog instead of ending the program, and
// every window is placed as it shows (shared/forms/window_centring.h).
#include <QApplication>

namespace kv {

class KvApplication : public QApplication {
 public:
  KvApplication(int& argc, char** argv);
  ~KvApplication() override;
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace kv
