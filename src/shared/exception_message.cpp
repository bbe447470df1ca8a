/*
 * Turns a caught exception into text by rethrowing it into typed handlers, and uses that text to
 * report whatever escapes a program's main work.
 */
#include "shared/exception_message.h"

#include "shared/user_messages.h"

namespace kv {

std::string ExceptionMessage(const std::exception_ptr& error) {
  try {
    // error must hold an exception, since rethrowing a null pointer is undefined.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "An unexpected error occurred.";
  }
}

int RunShowingErrors(const std::function<int()>& work) {
  try {
    return work();
  } catch (...) {
    ShowErrorMessage(ExceptionMessage(std::current_exception()));
  }
  return 1;
}

}  // namespace kv
