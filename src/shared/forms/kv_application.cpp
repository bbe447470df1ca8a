#include "shared/forms/kv_application.h"

#include <exception>

#include "shared/kv_error.h"
#include "shared/user_messages.h"

namespace kv {

KvApplication::KvApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KvApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
  } catch (...) {
    ShowErrorMessage("An unexpected error occurred.");
  }
  return false;
}

}  // namespace kv
