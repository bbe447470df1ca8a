#pragma once
// The text a user is shown for a raised error, wherever it was caught: its
// own message, or a general one for something that is no std::exception.
#include <exception>
#include <string>

namespace kv {

std::string ExceptionMessage(const std::exception_ptr& error);

}  // namespace kv
