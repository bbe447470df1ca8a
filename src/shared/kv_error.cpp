#include "shared/kv_error.h"

namespace kv {

KvError::KvError(std::string message, int errorCode)
    : message_(std::move(message)),
      errorCode_(errorCode),
      address_(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0))) {}

}  // namespace kv
