#pragma once
// A failed call's errno raised as the file layer's error.
#include "platform/posix_io.h"
#include "shared/kv_error.h"

namespace kv {

// Raises the in/out error of errno value error, with the system's text for it.
[[noreturn]] inline void RaiseErrno(int error) { throw KvInOutError(posix::ErrorText(error), error); }

}  // namespace kv
