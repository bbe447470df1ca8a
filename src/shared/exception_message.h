#pragma once
// The text a user is shown for a raised error, wherever it was caught: its
// own message, or a general one for something that is no std::exception.
#include <exception>
#include <functional>
#include <string>

namespace kv {

std::string ExceptionMessage(const std::exception_ptr& error);

// Runs a program's work (its start and its event loop) and returns its exit
// code. An error that escapes it, such as one raised while the first window
// is made, before any event handler could catch it, is shown as an error
// message and ends the program with code 1 instead of an abort.
int RunShowingErrors(const std::function<int()>& work);

}  // namespace kv
